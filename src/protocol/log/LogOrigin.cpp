#include "protocol/log/LogOrigin.h"

#include <QMetaObject>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

LogOrigin::LogOrigin(const QObject* object)
{
    if (object)
        setQualified(QString::fromLatin1(object->metaObject()->className()));
}

QString LogOrigin::demangle(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

void LogOrigin::setQualified(const QString& qualified)
{
    m_qualified = qualified;
    const int sep = qualified.lastIndexOf(QLatin1String("::"));
    m_className = sep < 0 ? qualified : qualified.mid(sep + 2);
}
