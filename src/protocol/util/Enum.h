#pragma once

#include <QList>
#include <QString>

// Base of enumerations whose constants carry a text value. A subclass declares
// its constants as static instances and lists them in a static enumConstants()
// (name and address of each), and returns that list from constants():
//
//   class Kind : public Enum {
//   public:
//       static const Kind A;
//       static const QList<Enum::Constant>& enumConstants();
//       explicit Kind(const QString& v) : Enum(v) {}
//   protected:
//       const QList<Enum::Constant>& constants() const override { return enumConstants(); }
//   };
class Enum {
public:
    struct Constant {
        QString name;
        const Enum* constant;
    };

    explicit Enum(QString value) : m_value(std::move(value)) {}
    Enum(const Enum&) = default;
    Enum& operator=(const Enum&) = delete;
    virtual ~Enum() = default;

    const QString& value() const { return m_value; }
    QString toString() const { return m_value; }
    // The name of the constant of this enumeration holding the same value; null when none.
    QString name() const;

    bool operator==(const Enum& other) const;

    template <class T>
    static const T* getFromValue(const QString& value)
    {
        for (const Constant& c : T::enumConstants())
            if (c.constant->value() == value)
                return static_cast<const T*>(c.constant);
        return nullptr;
    }

    template <class T>
    static bool isValid(const QString& value)
    {
        return getFromValue<T>(value) != nullptr;
    }

    template <class T>
    static QList<const T*> values()
    {
        QList<const T*> list;
        for (const Constant& c : T::enumConstants())
            list.append(static_cast<const T*>(c.constant));
        return list;
    }

protected:
    // The constants of this instance's own enumeration; none for a bare Enum.
    virtual const QList<Constant>& constants() const;

private:
    QString m_value;
};
