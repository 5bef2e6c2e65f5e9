#pragma once

#include <QPushButton>

// A push button for creating a tax-case file that reports its program mode on every click.
class AddTaxFileButton : public QPushButton
{
    Q_OBJECT

public:
    AddTaxFileButton(const QString& text, const QString& mode, QWidget* parent = nullptr);

    QString mode() const { return m_mode; }

signals:
    void buttonClicked(const QString& mode);

private Q_SLOTS:
    void onButtonClicked();

private:
    QString m_mode;
};
