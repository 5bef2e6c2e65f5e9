/*
 * Builds a help dialog entirely in its constructor: an instruction text above a picture, with an
 * Ok button at the lower right. The labels and the button are children of the content widget, so
 * Qt deletes them with it and the member pointers merely refer to them. A click on Ok runs
 * accept(), which hands over to the base class.
 */
#include "infobelegverknuepfen.h"

#include "bmstyle.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "pixmapmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

InfoBelegVerknuepfen::InfoBelegVerknuepfen(QWidget* parent)
    : BMDialog(parent, true, true)
{
    setWindowTitle(QStringLiteral("Hilfe - Belege verknüpfen"));
    QWidget* content = contentWidget();
    content->setObjectName(QStringLiteral("InfoBelegVerknuepfen"));
    auto* layout = new QVBoxLayout(content);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(content);
    m_label->setObjectName(QStringLiteral("label"));
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSize(12);
    m_label->setFont(labelFont);
    m_label->setScaledContents(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(QStringLiteral("Geben Sie den Suchbegriff für die zu verknüpfenden Belege ein und\n gehen Sie im "
                                    "folgenden Dialog wie folgt vor:"));
    m_picture = new QLabel(QStringLiteral("InfoBild"), content);
    m_picture->setObjectName(QStringLiteral("label_infoBild"));
    layout->addWidget(m_label);
    layout->addWidget(m_picture);
    // Takes up the spare height, so that the button row stays at the bottom when the dialog grows.
    // The layout owns the spacer.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    // Takes up the spare width to the left of the button and so pushes it to the right edge.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = new HoverButton(QStringLiteral("Ok"), content);
    m_okButton->setObjectName(QStringLiteral("btn_ok"));
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);

    const MetricManager* metrics = MetricManager::instance();
    resize(metrics->scale(478), metrics->scale(320));
    BMStyle::styleButton(m_okButton, BMStyle::ButtonDialogSecondary, QString());
    // Setting the pixmap replaces the label's text. Without a pixmap manager the text "InfoBild"
    // stays visible instead.
    if (PixmapManager* pixmaps = PixmapManager::instance(1))
        m_picture->setPixmap(*pixmaps->pixmap(QStringLiteral("info_vernknuepfen"), false));
    setStyleSheet(BMStyle::styleSheetFor(QStringLiteral("HelpDialog")));
    connect(m_okButton, &QAbstractButton::clicked, this, &InfoBelegVerknuepfen::accept);
}

InfoBelegVerknuepfen::~InfoBelegVerknuepfen() = default;

void InfoBelegVerknuepfen::accept()
{
    BMDialog::accept();
}

void InfoBelegVerknuepfen::reject()
{
    BMDialog::reject();
}
