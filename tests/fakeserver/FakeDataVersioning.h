#pragma once

#include "FakeServer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FakeEditableLayer;
class FakeInfoSheets;

// The data-versioning extension: "ValidateGeo" applies a geometry edit of the
// editable layer to the ground and answers the number of the modification,
// "ValidateAlpha" writes the attributes onto the objects that modification
// added, "ValidateInfo" changes the sheet of an object (an object the server
// does not have is kept as a modification and changes nothing). A geometry
// text that does not read, an unknown layer or modification, or a value the
// sheet refuses answers a status other than 0 and changes nothing. Every
// accepted call is kept, so tests can count what was created.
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

    FakeDataVersioning(std::shared_ptr<FakeEditableLayer> layer, std::shared_ptr<FakeInfoSheets> sheets);

    // Wraps the "Plugin" handler installed; other extensions go on to it. The
    // edits land on the server's ground, through `layer` and `sheets` when
    // given, else through ones of its own.
    static std::shared_ptr<FakeDataVersioning> install(
        FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
        std::shared_ptr<FakeEditableLayer> layer = nullptr, std::shared_ptr<FakeInfoSheets> sheets = nullptr);

    // "name=value" items joined by "!"; a piece without "=" belongs to the value before it.
    static QList<QPair<QString, QString>> readUpdateFields(const QString& text);

    const QList<Call>& calls() const { return m_calls; }
    QList<Call> calls(const QString& action) const;
    // The next `count` calls of `action` answer the status `code` and change nothing.
    void failNext(const QString& action, int code, int count = 1);

private:
    FakeResponse answer(const FakeRequest& request);

    std::shared_ptr<FakeEditableLayer> m_layer;
    std::shared_ptr<FakeInfoSheets> m_sheets;
    // The objects each modification added.
    QHash<int, QStringList> m_added;
    QList<Call> m_calls;
    int m_nextModification = FIRST_MODIFICATION_ID;
    QString m_failingAction;
    int m_failCode = 0;
    int m_failCount = 0;
};
