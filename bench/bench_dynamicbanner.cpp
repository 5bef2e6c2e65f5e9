// Reading a banner description of many entries and choosing the best banner, beside the plain JSON
// parse of the same text in the same run.
//
//     bench_dynamicbanner [entry count, default 10000]
#include "benchreport.h"

#include "dynamicbanner.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The text depends only on count, so runs with the same count parse the same input. Relevance
// cycles from 1 to 200: entry 0 gets 1, entry 199 gets 200, entry 200 gets 1 again.
QByteArray descriptionText(int count)
{
    QByteArray text = "{\"version\": 1, \"strategy\": \"weighted\", \"randomize\": 20, \"banner_descriptions\": [";
    for (int index = 0; index < count; ++index) {
        // The separator goes before each entry but the first, since JSON allows no comma after the
        // last one.
        if (index)
            text += ",\n";
        text += "{\"id\": \"banner-" + QByteArray::number(index) + "\", \"relevance\": "
            + QByteArray::number(1 + index % 200) + ", \"text\": \"Hinweis Nummer " + QByteArray::number(index)
            + " mit <a href=\\\"https://example.invalid/\\\">Link</a>\", \"color_bg\": \"#204060\", \"color_fg\": "
              "\"#ffffffff\", \"conditions\": [{\"type\": \"operatingsystem\", \"operatingsystems\": \"win,mac\"}, "
              "{\"type\": \"daterange\", \"date_from\": \"01.01.2020\", \"true_relevance\": 90}, {\"type\": "
              "\"metainfo\", \"key\": \"Einkommensteuer\", \"value\": \"2\", \"match_type\": \"greater-than\", "
              "\"false_relevance\": 50}]}";
    }
    return text + "]}";
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const QByteArray text = descriptionText(count);
    BenchReport::out() << "banner description: " << count << " entries, " << text.size() / 1024 << " KiB" << Qt::endl;

    DynamicBanner banners;
    // The same key as in the metainfo condition of the entries, with 3 to hold against their
    // "greater-than" 2.
    banners.setMetaInfo(QStringLiteral("Einkommensteuer"), QStringLiteral("3"));
    int chosen = 0;
    // One untimed round of each first, so that neither pays for the first use of the memory.
    QJsonDocument::fromJson(text);
    banners.parseDescription(text);
    const double parseAndSelect = BenchReport::measure(7, nullptr, [&] {
        // Ends the run at once, as a refused text would leave a time that says nothing about
        // parsing.
        if (!banners.parseDescription(text))
            qFatal("description refused: %s", qPrintable(banners.lastError()));
        chosen += banners.bestBanner(1) ? 1 : 0;
    });
    int objects = 0;
    // Adds the number of top-level members, 4 for this text; a failed parse gives an empty object
    // and adds 0.
    const double jsonOnly
        = BenchReport::measure(7, nullptr, [&] { objects += int(QJsonDocument::fromJson(text).object().size()); });
    BenchReport::report(QStringLiteral("parse + select (DynamicBanner)"), parseAndSelect,
        QStringLiteral("QJsonDocument::fromJson"), jsonOnly);
    // Works on the entries left by the last parse above, so only the choice is timed.
    const double select = BenchReport::measure(7, nullptr, [&] { chosen += banners.bestBanner(1) ? 1 : 0; });
    BenchReport::report(
        QStringLiteral("select only (bestBanner)"), select, QStringLiteral("QJsonDocument::fromJson"), jsonOnly);
    // Both sums come from inside the timed work, so success also needs a banner chosen at least
    // once and JSON that was really parsed.
    return chosen > 0 && objects > 0 ? 0 : 1;
}
