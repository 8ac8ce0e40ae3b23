#pragma once

#include <QObject>
#include <QString>

#include <type_traits>
#include <typeinfo>

// Where a log message comes from: an object, a class, or a text naming it.
class LogOrigin {
public:
    LogOrigin() = default;
    LogOrigin(const char* text) : m_className(QString::fromUtf8(text)) {}
    LogOrigin(const QString& text) : m_className(text) {}
    LogOrigin(const QObject* object);

    template <class T>
        requires(!std::is_base_of_v<QObject, T> && !std::is_same_v<T, char>)
    LogOrigin(const T* object)
    {
        if (object)
            setQualified(demangle(typeid(*object).name()));
    }

    template <class T>
    static LogOrigin ofClass()
    {
        LogOrigin o;
        o.setQualified(demangle(typeid(T).name()));
        return o;
    }

    // Short name, without namespace; null when there is no origin.
    const QString& className() const { return m_className; }
    // Full name with namespace; null for a text origin.
    const QString& classNameQualified() const { return m_qualified; }

    static QString demangle(const char* mangled);

private:
    void setQualified(const QString& qualified);

    QString m_className;
    QString m_qualified;
};
