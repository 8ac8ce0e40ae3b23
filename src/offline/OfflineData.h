#pragma once

#include "offline/OfflineDataState.h"
#include "offline/OfflineDataType.h"
#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class OfflineData;
class XmlAnswer;
using OfflineDataPtr = std::shared_ptr<OfflineData>;

// One offline package. Its row listens to it: "stateChanged", progress
// (ProgressEvent), "complete" and the loader's I/O and security errors
// (LoaderEvent), the last three dispatched by the package manager.
class OfflineData : public EventDispatcher {
public:
    static inline const QString STATE_CHANGED = QStringLiteral("stateChanged");
    static inline const QString COMPLETE = QStringLiteral("complete");
    // The name of the shared marker of DATA packages, and of the local package.
    static inline const QString APPLICATION_ZIP = QStringLiteral("application.zip");

    QString label;
    QString message;
    QString zip;
    // The local package only: application.zip of the documents folder.
    QString localFile;
    QString size;
    int type = OfflineDataType::DATA;
    QStringList datas;

    int state() const { return m_state; }
    // A different value dispatches "stateChanged".
    void setState(int state);

    bool isLocal() const { return !localFile.isEmpty(); }

    // The packages of a "ListPackages" answer: one per `pack` element of the
    // root, in document order.
    static QList<OfflineDataPtr> readPackageList(const XmlAnswer& answer);

private:
    int m_state = OfflineDataState::AVAILABLE;
};
