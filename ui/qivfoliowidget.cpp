/*
 * Builds a one-row path entry and hands out its text in two forms: raw with the Ok signal,
 * normalised through path().
 */
#include "qivfoliowidget.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QIVFolioWidget::QIVFolioWidget(QWidget* parent)
    : QWidget(parent)
    , m_mainLayout(new QGridLayout)
    , m_verticalLayout(new QVBoxLayout)
    , m_horizontalLayout(new QHBoxLayout)
    , m_lineEdit(new QLineEdit(this))
    , m_btnOk(new QPushButton(QStringLiteral("Ok"), this))
    , m_btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    m_mainLayout->setObjectName(QStringLiteral("m_mainLayout"));
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_verticalLayout->setObjectName(QStringLiteral("m_verticalLayout"));
    m_horizontalLayout->setObjectName(QStringLiteral("m_horizontalLayout_2"));
    m_lineEdit->setObjectName(QStringLiteral("m_lineEdit"));
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));

    m_horizontalLayout->addWidget(m_lineEdit);
    m_horizontalLayout->addWidget(m_btnOk);
    m_horizontalLayout->addWidget(m_btnCancel);
    m_mainLayout->addLayout(m_horizontalLayout, 1, 0, 1, 1);
    m_verticalLayout->addLayout(m_mainLayout);
    setLayout(m_verticalLayout);

    // clicked carries no text, so the lambda reads the line edit at the moment of the click and
    // passes it on unchanged.
    connect(m_btnOk, &QPushButton::clicked, this, [this] { emit clicked_Ok(m_lineEdit->text()); });
    connect(m_btnCancel, &QPushButton::clicked, this, &QIVFolioWidget::clicked_Cancel);
}

QString QIVFolioWidget::path() const
{
    // cleanPath works on the text alone and does not look at the disk: "a//b/../c" becomes "a/c",
    // and an empty text stays empty.
    return QDir::cleanPath(m_lineEdit->text());
}
