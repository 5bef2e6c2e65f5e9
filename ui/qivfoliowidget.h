#pragma once

#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A path entry: a line edit with an "Ok" and a "Cancel" button.
class QIVFolioWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QIVFolioWidget(QWidget* parent = nullptr);

    // The typed path, cleaned.
    QString path() const;

Q_SIGNALS:
    // The path as it was typed.
    void clicked_Ok(const QString& path);
    void clicked_Cancel();

private:
    QGridLayout* m_mainLayout;
    QVBoxLayout* m_verticalLayout;
    QHBoxLayout* m_horizontalLayout;
    QLineEdit* m_lineEdit;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
};
