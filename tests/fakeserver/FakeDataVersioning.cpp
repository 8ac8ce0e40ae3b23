#include "FakeDataVersioning.h"

#include "FakeCommandAnswers.h"

namespace {
FakeResponse status(int code, const QByteArray& inner = QByteArray())
{
    return FakeResponse{200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE><status code=\""
                                 + QByteArray::number(code) + "\"/>" + inner + "</RESPONSE>"};
}
}

std::shared_ptr<FakeDataVersioning> FakeDataVersioning::install(
    FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session)
{
    auto state = std::make_shared<FakeDataVersioning>();
    const FakeServer::Handler plugin = server.handler(QStringLiteral("Plugin"));
    server.setHandler(QStringLiteral("Plugin"), session([plugin, state](const FakeRequest& request) {
        if (FakeCommandAnswers::actionItems(request).value(QStringLiteral("NAME")) == NAME)
            return state->answer(request);
        return plugin ? plugin(request) : FakeResponse{200, FakeServer::DEFAULT_ANSWER};
    }));
    return state;
}

QList<FakeDataVersioning::Call> FakeDataVersioning::calls(const QString& action) const
{
    QList<Call> out;
    for (const Call& call : m_calls)
        if (call.action == action)
            out << call;
    return out;
}

void FakeDataVersioning::failNext(const QString& action, int code, int count)
{
    m_failingAction = action;
    m_failCode = code;
    m_failCount = count;
}

FakeResponse FakeDataVersioning::answer(const FakeRequest& request)
{
    const QString action = request.value(QStringLiteral("PLUGIN_ACTION"));
    if (m_failCount > 0 && action == m_failingAction) {
        --m_failCount;
        return status(m_failCode);
    }
    Call call{action,
              request.value(QStringLiteral("name")),
              request.value(QStringLiteral("ADDED")),
              request.value(QStringLiteral("EDITED")),
              request.value(QStringLiteral("DELETED")),
              request.value(QStringLiteral("updateFields")),
              request.value(QStringLiteral("modifId")),
              request.value(QStringLiteral("alphaJ"))};
    if (action == QLatin1String("ValidateGeo")) {
        m_calls << call;
        return status(0, "<modification id=\"" + QByteArray::number(m_nextModification++) + "\"/>");
    }
    if (action == QLatin1String("ValidateAlpha") || action == QLatin1String("ValidateInfo")) {
        m_calls << call;
        return status(0);
    }
    return status(1);
}
