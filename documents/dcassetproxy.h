#pragma once

#include <QJsonObject>
#include <QString>

// Where the file of a file document lives and how it gets there, with the file's transfer state for
// synchronisation, an OCR state number and the docType of the document the file belongs to.
//
// A handed-over file waits (internalPath holds its full path) until commitFile moves it into place.
// With deleteSourceFile the handed-over file is deleted once it has been taken over, or when the
// proxy is destroyed before that; any other change of internalPath clears that flag, so only the
// file that was handed over can ever be deleted that way.
class DcAssetProxy
{
public:
    enum Location
    {
        NoFile = 0,
        DataDirectory = 4,
        External = 5,
    };

    enum FileSyncState
    {
        NoFileYet = 0,
        Waiting = 1,
        WaitsForUpload = 2,
        NotLocal = 5,
        WaitingDownload = 6,
        InPlace = 9,
    };

    explicit DcAssetProxy(int targetDocType);
    DcAssetProxy(const DcAssetProxy&) = delete;
    DcAssetProxy& operator=(const DcAssetProxy&) = delete;
    virtual ~DcAssetProxy();

    // Copies the file into targetDir under fileName (a free variant when it is taken). Answers the
    // new path, empty when there is no file, the name is no plain file name or the copy failed.
    virtual QString copyInto(const QString& targetDir, const QString& fileName);
    virtual QString filePath() const = 0;
    // Moves a waiting file into place; false when that failed, and the file then still waits.
    virtual bool commitFile() = 0;
    // After commitFile failed: whether the disk of the file's place had no room for it.
    bool fileLackedRoom() const { return m_fileLackedRoom; }
    virtual bool removeFile() = 0;
    virtual void refreshLocation() = 0;
    // Reads the object "docasset"; false when it is missing or has no "targetdoctype".
    virtual bool fromJson(const QJsonObject& json);
    // Writes the object "docasset" into json: "ocrstate", "internalpath", "targetdoctype".
    virtual bool toJson(QJsonObject& json);

    int location() const { return m_location; }
    int fileSyncState() const { return m_fileSyncState; }
    void setFileSyncState(int state) { m_fileSyncState = state; }
    int ocrState() const { return m_ocrState; }
    void setOcrState(int state) { m_ocrState = state; }
    QString internalPath() const { return m_internalPath; }
    void setInternalPath(const QString& path);
    int targetDocType() const { return m_targetDocType; }
    bool deleteSourceFile() const { return m_deleteSourceFile; }
    // Hands over a file: state 0 becomes 1 and 5 becomes 6; the file waits for commitFile.
    void setSource(const QString& path, bool deleteSource);

    static int targetDocTypeFromJson(const QJsonObject& json);

protected:
    // Whether a path read from JSON may become internalPath.
    virtual bool acceptsStoredPath(const QString& path) const;
    // Deletes the waiting handed-over file when that was asked for, and clears the request.
    void deleteHandedOverFile();
    // A name without any folder part: not empty, not "." or "..", no "/" or "\".
    static bool isPlainFileName(const QString& name);

    int m_location = NoFile;
    int m_fileSyncState = NoFileYet;
    int m_ocrState = 0;
    QString m_internalPath;
    int m_targetDocType = 0;
    bool m_deleteSourceFile = false;
    bool m_fileLackedRoom = false;
};
