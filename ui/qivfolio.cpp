/*
 * Wraps the path-entry widget in a dialog; accept() drops the text that the Ok signal carries, so
 * the caller fetches the path through path(), which still works after closing.
 */
#include "qivfolio.h"

#include "qivfoliowidget.h"

#include <QVBoxLayout>

QIVFolio::QIVFolio()
    : QDialog(nullptr)
    , m_widget(new QIVFolioWidget(this))
{
    auto* layout = new QVBoxLayout;
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_widget->setObjectName(QStringLiteral("widget"));
    layout->addWidget(m_widget);
    setLayout(layout);

    connect(m_widget, &QIVFolioWidget::clicked_Ok, this, &QDialog::accept);
    connect(m_widget, &QIVFolioWidget::clicked_Cancel, this, &QDialog::reject);
}

QString QIVFolio::path() const
{
    return m_widget->path();
}
