// Plays the tax-return program that loads the print engine: it opens print descriptions over a
// small data tree, shows them in the preview widget beside a page list, lets a field be filled and
// prints or exports the document through the engine with its own progress and acknowledgement
// callbacks.
//
//   pagewrighthost [--zoom N] [--edit KEY=VALUE] [--ack 0|1|2] [--pdf FILE] [--png FILE]
//                  [--rtf FILE] [--vorschau FILE] [--quit] DESCRIPTION...
//
// The folder of the first description plays the program's installation folder: its "frw" folder
// holds the form pictures and their crop rectangles. --vorschau saves the preview as a picture.
//
// Every step writes one line to the standard output; with --quit the program ends after the
// steps (exit code 1 when a step failed), otherwise the window stays open.
#include "../printengine/samples/sampledatatree.h"
#include "frbuserif.h"
#include "nodetable.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "pluginfolders.h"
#include "printenginewidget.h"
#include "stringfunctions.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"
#include "yrnplatform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QListView>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The data the samples read, with the table of the form fields first.
std::unique_ptr<Node> makeData()
{
    auto root = std::make_unique<Node>("Daten");
    root->addChild(std::make_unique<NodeTable>("Eingaben",
        std::vector<NodeTable::Column> { { "Schluessel", DataType::String }, { "Wert", DataType::String } }));
    addSampleData(*root);
    return root;
}

// The host's side of a print run: reports progress and answers every question with "print".
class HostCallbacks : public FrbUserIF
{
public:
    int reportProgress(const char* name, int page, int pages, int document, int documents) override
    {
        out() << "Fortschritt " << StringFunctions::fromCp1252(name) << ' ' << page << '/' << pages << ' ' << document
              << '/' << documents << Qt::endl;
        return 0;
    }

    int acknowledgePage(const char* name, int page, int pages) override
    {
        out() << "Bestätigung " << StringFunctions::fromCp1252(name) << ' ' << page << '/' << pages << Qt::endl;
        return 0;
    }
};

bool report(const QString& what, const FrbPrintResultInfo& result)
{
    out() << what << ": Ergebnis " << int(result.getReturnCode()) << ", Seiten " << result.getPrintedPagesCount()
          << Qt::endl;
    return result.getReturnCode() != FrbPrintNotDone;
}

bool printToFile(PeQt::PrintEngineWidget& widget, const QString& what, const QString& fileName, int acknowledge)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setResolution(150);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PeQt::PeQtParam param(&printer);
    HostCallbacks callbacks;
    FrbUserIFAndAcknowledge ui { &callbacks, acknowledge };
    return report(what, widget.printActiveDocument(&param, PeQt::PrintJobOptions(FrbOptionsInfo()), ui));
}

// The form field of the key on the shown pages, or null. A field that was not entered yet holds its
// key as plain text (the key's bytes read as Latin-1).
QGraphicsTextItem* findField(PeQt::PageRenderer& scene, const QString& key)
{
    const QByteArray wanted = QByteArray::fromStdString(StringFunctions::toCp1252(key));
    for (int page = 1; page <= scene.pageItemCount(); ++page) {
        for (QGraphicsItem* child : scene.getPage(page)->childItems()) {
            QGraphicsObject* object = child->toGraphicsObject();
            auto* candidate = qobject_cast<QGraphicsTextItem*>(object);
            if (candidate && object->inherits("PeQt::TextEditItem") && candidate->toPlainText().toLatin1() == wanted)
                return candidate;
        }
    }
    return nullptr;
}

bool editField(PeQt::PrintEngineWidget& widget, Node& root, const QString& assignment)
{
    const QString key = assignment.section(QLatin1Char('='), 0, 0);
    const QString value = assignment.section(QLatin1Char('='), 1);
    PeQt::PageRenderer* scene = widget.getPageRenderer();
    QGraphicsTextItem* field = findField(*scene, key);
    if (!field) {
        out() << "Eingabe " << key << ": kein solches Feld" << Qt::endl;
        return false;
    }
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(scene, &activate);
    field->setFocus();
    field->setPlainText(value);
    field->clearFocus();
    // The field asks the preview to lay the document out again.
    QCoreApplication::processEvents();
    auto* table = dynamic_cast<NodeTable*>(root.getNodeAt(0));
    for (uint16_t row = 1; table && row <= table->getRowCount(); ++row) {
        if (table->getRow(row)->get("Schluessel").getString() == StringFunctions::toCp1252(key)) {
            out() << "Eingabe " << key << " = "
                  << StringFunctions::fromCp1252(table->getRow(row)->get("Wert").getString()) << ", Seiten "
                  << widget.pageCount() << Qt::endl;
            return true;
        }
    }
    out() << "Eingabe " << key << ": nicht gespeichert" << Qt::endl;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The PDF plug-in beside the program reads the PDF form pictures, in its helper; no other plug-in of
    // the format.
    PluginFolders::putFirst(PluginFolders::besideProgram());
    QCommandLineParser parser;
    parser.addOptions({ { "zoom", "Zoom in percent, -2 width, -3 height.", "zoom" },
        { "edit", "Fills the field KEY with VALUE.", "assignment" },
        { "ack", "Acknowledgement mode of the print run.", "mode", "0" }, { "pdf", "Writes a PDF file.", "file" },
        { "png", "Writes one PNG file per page.", "file" }, { "rtf", "Writes an RTF file.", "file" },
        { "vorschau", "Saves the preview as a picture.", "file" }, { "quit", "Ends after the steps." } });
    parser.addPositionalArgument("description", "Print descriptions to show.");
    parser.addHelpOption();
    parser.process(application);

    std::unique_ptr<Node> root = makeData();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Druckvorschau"));
    auto* layout = new QHBoxLayout(&window);
    auto* pageList = new QListView(&window);
    auto* preview = new PeQt::PrintEngineWidget(nullptr, &window);
    layout->addWidget(pageList);
    layout->addWidget(preview, 1);
    pageList->setModel(preview->pageListModel());
    QObject::connect(pageList->selectionModel(), &QItemSelectionModel::selectionChanged, preview,
        qOverload<QItemSelection, QItemSelection>(&PeQt::PrintEngineWidget::showPage));
    window.resize(1000, 800);
    window.show();

    QList<PeQt::RenderUnit> units;
    for (const QString& path : parser.positionalArguments()) {
        units.append(PeQt::RenderUnit(
            PeQt::RenderUnitContext(), QFileInfo(path).absoluteFilePath(), QFileInfo(path).completeBaseName()));
    }
    if (!units.isEmpty()) {
        const QString folder = QFileInfo(units.first().getFrbFileName()).absolutePath();
        YRNFileName::getGlobalFileEnvironment().setBaseDir(YRNPlatform::encode(folder));
    }
    preview->setRootNode(root.get());
    // Like the tax-return program, the preview opens with the first page whole in view.
    if (!parser.isSet("zoom"))
        preview->setZoomFactor(PeQt::IPrintEngineWidget::_ZOOM_FIT_HEIGHT);
    bool ok = true;
    const int pages = preview->displayDocument(units);
    out() << "Seiten: " << pages << Qt::endl;
    ok = pages > 0;
    if (parser.isSet("zoom")) {
        preview->setZoomFactor(parser.value("zoom").toInt());
        out() << "Zoom: " << preview->getActualZoomFactor() << Qt::endl;
    }
    if (ok && parser.isSet("edit"))
        ok = editField(*preview, *root, parser.value("edit")) && ok;
    if (ok && parser.isSet("vorschau")) {
        QCoreApplication::processEvents();
        const bool saved = preview->grab().save(parser.value("vorschau"));
        out() << "Vorschau: " << (saved ? "gespeichert" : "nicht gespeichert") << Qt::endl;
        ok = saved;
    }
    const int acknowledge = parser.value("ack").toInt();
    if (ok && parser.isSet("pdf"))
        ok = printToFile(*preview, QStringLiteral("PDF"), parser.value("pdf"), acknowledge) && ok;
    if (ok && parser.isSet("png"))
        ok = printToFile(*preview, QStringLiteral("PNG"), parser.value("png"), acknowledge) && ok;
    if (ok && parser.isSet("rtf")) {
        if (!preview->currentRenerUnitCanBeExportefToRTF()) {
            out() << "RTF: Formulare lassen sich nicht als RTF speichern" << Qt::endl;
            ok = false;
        } else {
            // The library takes file names in code page 1252, as the tax-return program hands them over.
            const std::string description
                = units.isEmpty() ? std::string() : StringFunctions::toCp1252(units.first().getFrbFileName());
            PeQt::PrintEngineRtfParam param(
                StringFunctions::toCp1252(parser.value("rtf")), PrintEngineDocPartQt(description.c_str()));
            FrbUserIFAndAcknowledge ui;
            ok = report(QStringLiteral("RTF"),
                     preview->printActiveDocument(
                         &param, PeQt::PrintJobOptions(PeQt::PrintJobOptions::RtfFile, {}), ui))
                && ok;
        }
    }
    if (parser.isSet("quit"))
        return ok ? 0 : 1;
    return application.exec();
}
