#pragma once

#include "FakeServer.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The data-versioning extension: "ValidateGeo" opens a modification of a
// layer's geometries and answers its number, "ValidateAlpha" adds the
// attributes to a modification, "ValidateInfo" changes the attributes of an
// object. Every accepted call is kept, so tests can count what was created.
class FakeDataVersioning {
public:
    static inline const QString NAME = QStringLiteral("DataVersioning.modification");
    // The number of the first modification opened.
    static constexpr int FIRST_MODIFICATION_ID = 500;

    struct Call {
        QString action;
        QString name;
        QString added;
        QString edited;
        QString deleted;
        QString updateFields;
        QString modifId;
        QString alphaJ;
    };

    // Wraps the "Plugin" handler installed; other extensions go on to it.
    static std::shared_ptr<FakeDataVersioning> install(
        FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session);

    const QList<Call>& calls() const { return m_calls; }
    QList<Call> calls(const QString& action) const;
    // The next `count` calls of `action` answer the status `code` and change nothing.
    void failNext(const QString& action, int code, int count = 1);

private:
    FakeResponse answer(const FakeRequest& request);

    QList<Call> m_calls;
    int m_nextModification = FIRST_MODIFICATION_ID;
    QString m_failingAction;
    int m_failCode = 0;
    int m_failCount = 0;
};
