#pragma once

#include <QObject>

class IFileInfoReady;

// Lives on the dialog's thread and hands each summary that the worker posts (tag 1) to its target.
class ThreadDispatchWnd : public QObject
{
    Q_OBJECT

public:
    static constexpr int previewTag = 1;

    explicit ThreadDispatchWnd(IFileInfoReady* target, QObject* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    IFileInfoReady* m_target;
};
