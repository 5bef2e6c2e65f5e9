#pragma once

#include "commonextension.h"
#include "ifileinfoready.h"
#include "modernfolio.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class ThreadDispatchWnd;

// The file dialog with a preview pane: for the selected file it shows the file type, the taxpayer
// (landlord, testator) and the electronic filing (statement period), read on the worker; "Mehr..."
// shows the details, and a save over an existing file asks with a description of that file.
class VistaFolioWithPreview : public ModernFolio, public CommonExtension, public IFileInfoReady
{
    Q_OBJECT

public:
    // Control states of the preview pane.
    enum ControlState
    {
        Hidden = 0,
        Disabled = 2,
        Enabled = 3
    };

    VistaFolioWithPreview(QWidget* parent, bool open, const std::string& filter, const std::string& initialDir,
        const std::string& fileName, const std::string& defaultExt, const std::string& title,
        IYRNDataFileInfo* dataFileInfo);
    ~VistaFolioWithPreview() override;

    void setKindLabels(int kind) override;
    void onFileInfoReady(std::unique_ptr<DataFileSummary> record) override;
    // Shows the record, or resets the pane without one.
    void updatePreviewControls(const DataFileSummary* record);

    // The path (8-bit) whose summary the pane waits for or shows.
    std::string currentPathName() const { return m_currentPath; }

    // The selected file changed to path (a file or a folder); asks the worker for its summary.
    void onFileNameChange(const QString& path);
    void onSelectionChange();
    void onFolderChange();
    void onMoreClicked();

protected:
    bool fileNameOk(const QString& path) override;

private:
    QGroupBox* m_typeGroup;
    QLabel* m_typeLabel;
    QGroupBox* m_personGroup;
    QLabel* m_personLabel;
    QGroupBox* m_stateGroup;
    QLabel* m_stateLabel;
    QPushButton* m_moreButton;
    std::unique_ptr<ThreadDispatchWnd> m_relayWindow;
    std::string m_currentPath;
};
