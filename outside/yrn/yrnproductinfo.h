#pragma once

#include <QString>

// What the installed product tells the libraries about itself: its sub-type and whether it is a
// retail edition. The stand-in reads "ProductInfo.ini" in the program folder, a small file of our
// own that tests and the demo data write:
//
//     [Installation]          values the set-up wrote for this installation
//     SubType=Plus
//     Retail=1
//     [Product]               values the product ships with
//     SubType=Basis
//     Retail=0
//
// Callers ask the installation first and fall back to the product. A missing file, section or key
// answers an empty text.
class YRNProductInfo
{
public:
    explicit YRNProductInfo(const QString& programDirectory);

    static QString fileName();
    static QString subTypeKey();
    static QString retailKey();

    QString installationValue(const QString& key) const;
    QString productValue(const QString& key) const;

private:
    QString value(const QString& section, const QString& key) const;

    QString m_path;
};
