/*
 * Turns the reader's stream of start tags, texts and end tags into records for a PromoContainer. A
 * start tag creates a pending product, promotion kind or exclusion list and notes the current tag;
 * characters uses both to choose the setter; the matching end tag passes the record to the
 * container. Pending records belong to the handler until then. Returning false from a callback
 * stops the parse, with the reason in m_errorString.
 */
#include "xmlpromohandler.h"

#include "productexcludes.h"
#include "promoart.h"
#include "promocontainer.h"
#include "promoproduct.h"

namespace {

// The values are the positions of the names in initPromoTagsMap, so both lists must change
// together: "image_url" is the tenth name and gets 9. NoTag lies past the last name and no element
// maps to it.
enum PromoTag
{
    ProductFeedTag = 0,
    TitleTag = 1,
    ExcludeTag = 2,
    ExcludeIdsTag = 3,
    IdTag = 4,
    ProductsTag = 5,
    ProductTag = 6,
    CategoryTag = 7,
    UrlTag = 8,
    ImageUrlTag = 9,
    ArtTag = 10,
    TypeTag = 11,
    SystemTag = 12,
    VersionTag = 13,
    YearTag = 14,
    PromotionIdsTag = 15,
    PromotionTag = 16,
    PrioTag = 17,
    HandelTag = 18,
    NoTag = 19
};

// A feed nests four levels deep; far more is no feed.
constexpr int maximumDepth = 64;

} // namespace

XMLPromoHandler::XMLPromoHandler()
    : m_currentTag(NoTag)
{
    initPromoTagsMap();
}

// Frees records whose end tag never came or was refused. The container is left out, as it belongs
// to whoever took it.
XMLPromoHandler::~XMLPromoHandler()
{
    cleanupPromoTagsMap();
    delete m_currentPromoArt;
    delete m_currentExcludes;
    delete m_currentProduct;
}

bool XMLPromoHandler::startDocument()
{
    return true;
}

bool XMLPromoHandler::endDocument()
{
    return true;
}

bool XMLPromoHandler::startElement(
    const QString& /*namespaceURI*/, const QString& localName, const QString& /*qName*/, const QXmlAttributes& atts)
{
    const auto found = m_promoTagsMap.constFind(localName);
    if (found == m_promoTagsMap.cend()) {
        m_errorString = QStringLiteral("unknown element %1").arg(localName);
        return false;
    }
    // Counts the root as 1, so the 65th open element is refused.
    if (++m_depth > maximumDepth) {
        m_errorString = QStringLiteral("elements nested too deeply");
        return false;
    }
    const int tag = found.value();
    switch (tag) {
    case ProductFeedTag:
        // A second root in one document: the first one's records were never handed out.
        if (m_container != nullptr) {
            m_container->deleteContents();
            delete m_container;
        }
        m_container = new PromoContainer;
        break;
    case ExcludeIdsTag:
        // Only the first attribute counts, and it must be called "type". Otherwise no list is
        // opened, and one already pending stays and collects the ids that follow.
        if (atts.length() > 0 && m_promoTagsMap.value(atts.localName(0), NoTag) == TypeTag) {
            delete m_currentExcludes;
            m_currentExcludes = new ProductExcludes(atts.value(0));
        }
        break;
    case ProductTag:
        // A product started inside an unfinished one replaces it, and the outer one's data is
        // lost.
        delete m_currentProduct;
        m_currentProduct = new PromoProduct;
        break;
    case PromotionTag:
        delete m_currentPromoArt;
        m_currentPromoArt = new PromoArt;
        break;
    // The start tag alone sets the mark, so an empty element or the text 0 does the same.
    case HandelTag:
        if (m_currentPromoArt != nullptr)
            m_currentPromoArt->setHandel(true);
        break;
    default:
        break;
    }
    m_currentTag = tag;
    return true;
}

bool XMLPromoHandler::endElement(const QString& /*namespaceURI*/, const QString& localName, const QString& /*qName*/)
{
    const auto found = m_promoTagsMap.constFind(localName);
    if (found == m_promoTagsMap.cend()) {
        m_errorString = QStringLiteral("unknown element %1").arg(localName);
        return false;
    }
    --m_depth;
    const int tag = found.value();
    // Checked before the hand-over below, which uses m_container without a test of its own. On
    // refusal the record stays pending and the destructor frees it.
    const bool handsOver = (tag == ExcludeIdsTag && m_currentExcludes != nullptr)
        || (tag == ProductTag && m_currentProduct != nullptr) || (tag == PromotionTag && m_currentPromoArt != nullptr);
    if (handsOver && m_container == nullptr) {
        m_errorString = QStringLiteral("%1 outside the product feed").arg(localName);
        return false;
    }
    if (tag == ExcludeIdsTag && m_currentExcludes != nullptr) {
        m_container->addProductExcludes(m_currentExcludes, m_currentExcludes->type());
        // Cleared because the container now has the list; otherwise the next start tag or the
        // destructor would delete it again.
        m_currentExcludes = nullptr;
    } else if (tag == ProductTag && m_currentProduct != nullptr) {
        m_container->addProduct(m_currentProduct);
        m_currentProduct = nullptr;
    } else if (tag == PromotionTag && m_currentPromoArt != nullptr) {
        m_container->addPromoArt(m_currentPromoArt);
        m_currentPromoArt = nullptr;
    }
    // Without this, the line break after an end tag such as </title> would be passed to the setter
    // as text of that element.
    m_currentTag = NoTag;
    return true;
}

// A pending product takes all text first, then a pending promotion kind, then an exclusion list.
// An id inside a product therefore never lands in a list that is still open.
bool XMLPromoHandler::characters(const QString& text)
{
    if (m_currentProduct != nullptr) {
        switch (m_currentTag) {
        case TitleTag:
            m_currentProduct->setTitle(text);
            break;
        case IdTag:
            m_currentProduct->setId(text);
            break;
        case CategoryTag:
            m_currentProduct->setCategory(text);
            break;
        case UrlTag:
            m_currentProduct->setUrl(text);
            break;
        case ImageUrlTag:
            m_currentProduct->setImageUrl(text);
            break;
        case ArtTag:
            m_currentProduct->setArt(text);
            break;
        case TypeTag:
            m_currentProduct->setType(text);
            break;
        case SystemTag:
            m_currentProduct->setSystem(text);
            break;
        case VersionTag:
            m_currentProduct->setVersion(text);
            break;
        case YearTag:
            m_currentProduct->setYear(text);
            break;
        default:
            break;
        }
        return true;
    }
    // A prio that is not a whole number becomes 0, as toInt yields on failure.
    if (m_currentPromoArt != nullptr) {
        if (m_currentTag == ArtTag)
            m_currentPromoArt->setArt(text);
        else if (m_currentTag == PrioTag)
            m_currentPromoArt->setPrio(text.toInt(nullptr, 10));
        return true;
    }
    if (m_currentExcludes != nullptr && m_currentTag == IdTag)
        m_currentExcludes->append(text);
    return true;
}

// Filled only when this handler refuses an element itself; it stays empty for XML the reader finds
// malformed.
QString XMLPromoHandler::errorString() const
{
    return m_errorString;
}

// Null until a productfeed has started. The pointer is not cleared, so repeated calls return the
// same container and only one caller may free it. Use a new handler for each document: another
// productfeed would delete the container already taken.
PromoContainer* XMLPromoHandler::promotionContainer() const
{
    return m_container;
}

void XMLPromoHandler::initPromoTagsMap()
{
    static const char* const names[]
        = { "productfeed", "title", "exclude", "exclude-ids", "id", "products", "product", "category", "url",
              "image_url", "art", "type", "system", "version", "year", "promotion-ids", "promotion", "prio", "handel" };
    // Counts up from 0 in step with PromoTag.
    int number = 0;
    for (const char* name : names)
        m_promoTagsMap.insert(QLatin1String(name), number++);
}

void XMLPromoHandler::cleanupPromoTagsMap()
{
    m_promoTagsMap.clear();
}
