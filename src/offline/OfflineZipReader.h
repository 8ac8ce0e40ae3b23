#pragma once

#include <QString>

#include <atomic>

struct zip;
typedef struct zip zip_t;

// Reads a downloaded package zip and writes its entries, one at a time, into
// a folder. Only plain names are written: an entry whose name is empty, ".",
// "..", absolute, or holds a folder part or a backslash is refused, so nothing
// lands outside the folder or in a subfolder the stores never read.
class OfflineZipReader {
public:
    // More entries than a package of databases could sensibly hold.
    static constexpr int MAX_ENTRIES = 50000;
    // Databases expand a few times over; a package that would expand more than
    // this many times over its zip, beyond the floor, is a bomb.
    static constexpr qint64 MAX_EXPANSION_RATIO = 100;
    static constexpr qint64 EXPANSION_FLOOR = qint64(64) << 20;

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
    // Folders and empty entries carry nothing to write.
    bool isFolderOrEmpty(int index) const;

    static bool isSafeEntryName(const QString& name);

    enum class Outcome { Written, Skipped, Failed };
    // Writes the entry to a new file of its name in `folder`, never reading
    // past its declared size; a failure leaves the file partly written for
    // the caller to discard. Large files are synced to disk, small ones not.
    // `problem`: what went wrong, in French; `detail`: the library's or the
    // system's own words, for the log. `isDatabase`: the entry begins as a
    // SQLite file does. Reading stops when `cancel` is set.
    Outcome extract(int index, const QString& folder, QString* problem, QString* detail, bool* isDatabase = nullptr,
                    const std::atomic<bool>* cancel = nullptr);

private:
    zip_t* m_zip = nullptr;
};
