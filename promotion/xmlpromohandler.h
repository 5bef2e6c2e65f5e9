#pragma once

#include "promotionexport.h"

#include <QMap>
#include <QString>
#include <QXmlDefaultHandler>

class PromoArt;
class PromoContainer;
class PromoProduct;
class ProductExcludes;

// Reads one product feed into a PromoContainer, as the content handler of a QXmlSimpleReader.
// Element nesting is not enforced: what counts is the order of start tags, texts and end tags. Any
// element name outside the feed's vocabulary fails the parse, and so does a product, promotion kind
// or exclusion list that ends before the feed's root element has started. Elements nested deeper than
// any feed needs fail the parse too: the reader descends one call per level and would run out of stack.
//
// The container passes to whoever takes it with promotionContainer; after a failed parse the taker
// frees it with PromoContainer::deleteContents.
class PROMOTION_EXPORT XMLPromoHandler : public QXmlDefaultHandler
{
public:
    XMLPromoHandler();
    ~XMLPromoHandler() override;

    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
        const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& text) override;
    QString errorString() const override;

    PromoContainer* promotionContainer() const;

private:
    void initPromoTagsMap();
    void cleanupPromoTagsMap();

    PromoContainer* m_container = nullptr;
    QMap<QString, int> m_promoTagsMap;
    int m_currentTag;
    PromoProduct* m_currentProduct = nullptr;
    ProductExcludes* m_currentExcludes = nullptr;
    PromoArt* m_currentPromoArt = nullptr;
    QString m_errorString;
    // Elements open at the moment.
    int m_depth = 0;
};
