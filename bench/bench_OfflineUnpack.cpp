// Entries per second installed from a local package of 20,000 small files by
// the package manager (unpacked off the GUI thread into a staging folder,
// then moved into place) beside bare libzip extracting the same entries into
// a folder, in the same run.

#include "offline/OfflineData.h"
#include "offline/OfflineDataManager.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/ProgressEvent.h"
#include "protocol/log/TraceLogger.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StorageEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

namespace {
constexpr int ENTRIES = 20000;

bool writeZip(const QString& path)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    // libzip does not copy these buffers: it reads them when the archive is closed. The list
    // therefore has to keep every content alive until zip_close returns.
    QList<QByteArray> kept;
    kept.reserve(ENTRIES);
    for (int i = 0; i < ENTRIES; ++i) {
        kept << QByteArray("entrée ") + QByteArray::number(i);
        zip_source_t* source = zip_source_buffer(archive, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        // Indexes are padded to five digits, from n00000.txt to n19999.txt, so all names are
        // distinct and equally long.
        zip_file_add(archive, QStringLiteral("n%1.txt").arg(i, 5, 10, QLatin1Char('0')).toUtf8().constData(), source,
                     ZIP_FL_ENC_UTF_8);
    }
    // The entries are only written out here, so success is known from this result and not from the
    // calls in the loop.
    return zip_close(archive) == 0;
}

double bare(const QString& zipPath, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return 0;
    // One 64 KiB block serves all entries. It can start uninitialized because only the bytes just
    // read are written out.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_file_t* entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QFile out(folder + QLatin1Char('/') + QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)));
        if (entry && out.open(QIODevice::WriteOnly)) {
            zip_int64_t read = 0;
            // zip_fread returns 0 at the end of an entry and -1 on an error, and both end the
            // loop.
            while ((read = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
                out.write(buffer.constData(), read);
        }
        if (entry)
            zip_fclose(entry);
    }
    zip_discard(archive);
    // Entries per second over opening, extracting and closing: 20,000 in 2.5 s gives 8000.
    return count / (double(timer.nsecsElapsed()) / 1e9);
}

double manager(const QString& zipPath)
{
    OfflineDataManager packages;
    auto data = std::make_shared<OfflineData>();
    data->label = QStringLiteral("Paquet");
    data->localFile = zipPath;
    bool ended = false;
    int progress = 0;
    // Success and failure both end the wait below; the file count at the end tells them apart. The
    // listeners are attached before the download starts, so neither event can be missed.
    data->addEventListener(OfflineData::COMPLETE, [&](Event&) { ended = true; });
    data->addEventListener(LoaderEvent::IO_ERROR_EVENT, [&](Event&) { ended = true; });
    data->addEventListener(ProgressEvent::PROGRESS, [&](Event&) { ++progress; });
    QElapsedTimer timer;
    timer.start();
    packages.downloadOfflineData(data);
    // The work reports back through this thread's event loop, so the loop must keep turning until
    // an end event arrives. Each turn handles events for at most 5 ms.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The rate is taken before the folder is listed, so the check is not timed. Any count other
    // than 20,001 files turns the result into 0.
    const double rate = ENTRIES / (double(timer.nsecsElapsed()) / 1e9);
    return QDir(OfflineDataManager::offlineDataRepository()).entryList(QDir::Files).size() == ENTRIES + 1 ? rate : 0;
}

void BM_OfflinePackageVersusBareLibzip(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration gets a new folder, deleted when the iteration ends, so nothing installed
        // earlier can be found again. The documents root must point there before the manager runs.
        QTemporaryDir dir;
        StorageEnvironment::setDocumentsRoot(dir.path());
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString zipPath = dir.filePath(OfflineData::APPLICATION_ZIP);
        if (!writeZip(zipPath)) {
            state.SkipWithError("zip not made");
            return;
        }
        // QFile creates files but not folders, so bare() needs this one to exist.
        QDir(dir.path()).mkdir(QStringLiteral("bare"));
        const double plain = bare(zipPath, dir.filePath(QStringLiteral("bare")));
        const double ours = manager(zipPath);
        state.counters["bare_entries_per_s"] = plain;
        state.counters["manager_entries_per_s"] = ours;
        // A bare rate of 20,000 against 16,000 gives 1.25, so values above 1 mean the manager is
        // slower. 0 marks a failed installation and avoids a division by zero.
        state.counters["bare_over_manager"] = ours > 0 ? plain / ours : 0;
    }
}
// The time printed by the library also covers making the zip and both extractions, so the counters
// of the single iteration are the figures to compare.
BENCHMARK(BM_OfflinePackageVersusBareLibzip)->Iterations(1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TraceLogger::setSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
