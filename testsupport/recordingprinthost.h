#pragma once

#include "frbuserif.h"

#include <QList>
#include <QString>
#include <QStringList>

// The host's callbacks of a print run: records every report and question as a line and answers as
// scripted ("progress <name> <page>/<pages> <document>/<documents>", "ack <name> <page>/<pages>").
class RecordingPrintHost : public FrbUserIF
{
public:
    QStringList calls;
    // The answers to the questions in turn; 0 (print) when none is left.
    QList<int> acknowledgeAnswers;
    // The progress report (counted from 1) that answers cancel; 0 for none.
    int cancelAtProgress = 0;

    int reportProgress(const char* name, int page, int pages, int document, int documents) override
    {
        calls.append(QStringLiteral("progress %1 %2/%3 %4/%5")
                         .arg(QString::fromLatin1(name))
                         .arg(page)
                         .arg(pages)
                         .arg(document)
                         .arg(documents));
        ++m_progressReports;
        return m_progressReports == cancelAtProgress ? 1 : 0;
    }

    int acknowledgePage(const char* name, int page, int pages) override
    {
        calls.append(QStringLiteral("ack %1 %2/%3").arg(QString::fromLatin1(name)).arg(page).arg(pages));
        return acknowledgeAnswers.isEmpty() ? 0 : acknowledgeAnswers.takeFirst();
    }

private:
    int m_progressReports = 0;
};
