#include "mapcore/geo/Projections.h"

#include <QHash>
#include <QPair>

#include <proj.h>

namespace {
struct Registry {
    Registry()
    {
        // Failures are reported through our own log, with the codes involved.
        proj_log_level(PJ_DEFAULT_CTX, PJ_LOG_NONE);
        definitions.insert(Projections::EPSG_900913, Projections::DEFINITION_900913);
    }
    QHash<QString, QString> definitions;
    QHash<QPair<QString, QString>, std::shared_ptr<const CoordinateTransform>> transformers;
    int revision = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}
}

void Projections::define(const QString& code, const QString& definition)
{
    Registry& r = registry();
    r.definitions.insert(code, definition);
    for (auto it = r.transformers.begin(); it != r.transformers.end();) {
        if (it.key().first == code || it.key().second == code)
            it = r.transformers.erase(it);
        else
            ++it;
    }
    ++r.revision;
}

bool Projections::isDefined(const QString& code)
{
    return registry().definitions.contains(code);
}

QString Projections::definition(const QString& code)
{
    return registry().definitions.value(code, code);
}

int Projections::revision()
{
    return registry().revision;
}

std::shared_ptr<const CoordinateTransform> Projections::transformer(const QString& fromCode, const QString& toCode)
{
    Registry& r = registry();
    const QPair<QString, QString> key(fromCode, toCode);
    auto it = r.transformers.constFind(key);
    if (it != r.transformers.constEnd())
        return *it;
    auto created = std::make_shared<const CoordinateTransform>(fromCode, definition(fromCode), toCode,
                                                               definition(toCode));
    r.transformers.insert(key, created);
    return created;
}
