// The baseline of bench_startup: a QMainWindow that ends as soon as it has been shown and painted.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Finora-Center")));
    window.resize(1180, 800);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.repaint();
        window.close();
    });
    return QApplication::exec();
}
