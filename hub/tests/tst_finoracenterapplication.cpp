// ctest-labels: widget
#include "finoracenterapplication.h"

#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

#include <memory>

namespace {

// Counts the events of one type that reach it.
class EventCounter : public QPushButton
{
public:
    using QPushButton::QPushButton;
    int releases = 0;
    int whatsThis = 0;

protected:
    // Counts before passing the event on to QPushButton. An event that the application object
    // consumes ahead of delivery never gets here, so a count of 0 means it was swallowed.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        if (event->type() == QEvent::WhatsThis)
            ++whatsThis;
        return QPushButton::event(event);
    }
};

// Matches by class name through the meta-object, so the viewer's header isn't needed. The search
// is recursive and also returns hidden viewers.
QList<QWidget*> viewers(QWidget* window)
{
    QList<QWidget*> found;
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->inherits("WhatsThisInfoViewer"))
            found.append(child);
    }
    return found;
}

} // namespace

class TestFinoraCenterApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsTheNearestHelpTextOverTheMainWindow();
    void withoutHelpTextNothingIsShown();
    void withoutMainWindowNothingIsShown();
    void releaseEndsWhatsThisModeAndIsSwallowed();
    void otherEventsPassUnchanged();

private:
    std::unique_ptr<QMainWindow> m_window;
    // Both pointers are owned by m_window through the widget tree and dangle once it is reset,
    // until init() builds the next one.
    QWidget* m_withText = nullptr;
    EventCounter* m_child = nullptr;
};

void TestFinoraCenterApplication::init()
{
    m_window = std::make_unique<QMainWindow>();
    auto* central = new QWidget(m_window.get());
    auto* layout = new QVBoxLayout(central);
    m_withText = new QWidget(central);
    // The text sits on the button's parent, not on the button, so a request sent to m_child finds
    // it only by walking up the parents.
    m_withText->setWhatsThis(QStringLiteral("Das neue Suchfeld"));
    auto* inner = new QVBoxLayout(m_withText);
    m_child = new EventCounter(QStringLiteral("Suchen"), m_withText);
    inner->addWidget(m_child);
    layout->addWidget(m_withText);
    m_window->setCentralWidget(central);
    m_window->resize(400, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFinoraCenterApplication::cleanup()
{
    // The mode is application-wide: a test that fails before leaving it would otherwise pass it on
    // to the next one.
    if (QWhatsThis::inWhatsThisMode())
        QWhatsThis::leaveWhatsThisMode();
    m_window.reset();
}

void TestFinoraCenterApplication::showsTheNearestHelpTextOverTheMainWindow()
{
    QHelpEvent request(QEvent::WhatsThis, QPoint(5, 5), m_child->mapToGlobal(QPoint(5, 5)));
    // Events start out accepted, so without this the isAccepted() check below would hold even if
    // nobody handled the request.
    request.ignore();
    QVERIFY(QCoreApplication::sendEvent(m_child, &request));
    QVERIFY(request.isAccepted());
    QCOMPARE(m_child->whatsThis, 0);
    const QList<QWidget*> shown = viewers(m_window.get());
    QCOMPARE(shown.size(), 1);
    // The recursive search would also find a viewer deeper in the tree, hence the check that it
    // hangs directly on the main window.
    QCOMPARE(shown.first()->parentWidget(), m_window.get());
    QVERIFY(shown.first()->isVisible());
    const QList<QLabel*> labels = shown.first()->findChildren<QLabel*>();
    bool textShown = false;
    for (const QLabel* label : labels)
        textShown = textShown || label->text().contains(QStringLiteral("Das neue Suchfeld"));
    QVERIFY(textShown);
}

void TestFinoraCenterApplication::withoutHelpTextNothingIsShown()
{
    // This was the only help text in the tree, so the whole parent chain is now empty. The request
    // must still be consumed without reaching the button.
    m_withText->setWhatsThis(QString());
    QHelpEvent request(QEvent::WhatsThis, QPoint(5, 5), m_child->mapToGlobal(QPoint(5, 5)));
    QVERIFY(QCoreApplication::sendEvent(m_child, &request));
    QCOMPARE(m_child->whatsThis, 0);
    QVERIFY(viewers(m_window.get()).isEmpty());
}

void TestFinoraCenterApplication::withoutMainWindowNothingIsShown()
{
    QWidget plain;
    plain.setWhatsThis(QStringLiteral("Hilfe"));
    auto* button = new EventCounter(QStringLiteral("x"), &plain);
    // From here on m_child and m_withText dangle, so the test uses only its own widgets. The later
    // reset in cleanup() does nothing on an empty pointer.
    m_window.reset();
    QHelpEvent request(QEvent::WhatsThis, QPoint(1, 1), QPoint(1, 1));
    QVERIFY(QCoreApplication::sendEvent(button, &request));
    QCOMPARE(button->whatsThis, 0);
    QVERIFY(viewers(&plain).isEmpty());
}

void TestFinoraCenterApplication::releaseEndsWhatsThisModeAndIsSwallowed()
{
    QWhatsThis::enterWhatsThisMode();
    QVERIFY(QWhatsThis::inWhatsThisMode());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), m_child->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QVERIFY(QCoreApplication::sendEvent(m_child, &release));
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    // A counted release would mean the button had received the click that only ends the mode.
    QCOMPARE(m_child->releases, 0);
}

void TestFinoraCenterApplication::otherEventsPassUnchanged()
{
    // A click is a press and a release; one counted release and one clicked signal show that both
    // arrived, each once.
    QSignalSpy clicked(m_child, &QPushButton::clicked);
    QTest::mouseClick(m_child, Qt::LeftButton);
    QCOMPARE(m_child->releases, 1);
    QCOMPARE(clicked.count(), 1);
}

int main(int argc, char* argv[])
{
    // The application under test must be the process's application object and exist before any
    // widget, which QTEST_MAIN would not provide.
    FinoraCenterApplication application(argc, argv);
    TestFinoraCenterApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_finoracenterapplication.moc"
