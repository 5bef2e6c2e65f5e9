#pragma once

#include <QSplitter>

// A splitter whose handles fade in while the mouse is over them (HoverSplitterHandle).
class HoverSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit HoverSplitter(QWidget* parent = nullptr);
    explicit HoverSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
