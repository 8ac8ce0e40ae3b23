#pragma once

#include <QString>

#include <functional>

struct zip;
typedef struct zip zip_t;

// Reads a downloaded package zip and writes its entries, one at a time, into
// a folder. Only plain names are written: an entry whose name is empty, ".",
// "..", absolute, or holds a folder part or a backslash is skipped, so nothing
// lands outside the folder or in a subfolder the stores never read.
class OfflineZipReader {
public:
    OfflineZipReader() = default;
    OfflineZipReader(const OfflineZipReader&) = delete;
    OfflineZipReader& operator=(const OfflineZipReader&) = delete;
    ~OfflineZipReader();

    bool open(const QString& path, QString* error);
    void close();
    bool isOpen() const { return m_zip != nullptr; }

    int entryCount() const;
    QString entryName(int index) const;
    // The size the zip declares for the entry; 0 when unknown.
    qint64 entrySize(int index) const;
    // Declared bytes of the entries that would be written.
    qint64 bytesToWrite() const;

    static bool isSafeEntryName(const QString& name);

    enum class Outcome { Written, Skipped, Failed };
    // `beforeReplace` hears of the target path before a file there is
    // replaced. The entry is written to a temporary file beside the target,
    // then renamed over it, so a failure leaves the earlier file whole.
    Outcome extract(int index, const QString& folder, QString* writtenPath, QString* error,
                    const std::function<void(const QString& path)>& beforeReplace = {});

private:
    zip_t* m_zip = nullptr;
};
