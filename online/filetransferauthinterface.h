#pragma once

class QNetworkRequest;

// What the file-transfer queue asks of its client: authorisation of every request it creates and
// the form of its transfers.
class FileTransferAuthInterface
{
public:
    virtual ~FileTransferAuthInterface() = default;
    // Adds what the service needs to accept the request (typically the Authorization header).
    virtual void authorize(QNetworkRequest& request) = 0;
    // True: a download is preceded by a HEAD request that learns its size.
    virtual bool probeDownloadSize() = 0;
    // True: uploads are multipart form-data POSTs; false: plain PUTs of the file.
    virtual bool uploadAsForm() = 0;
};
