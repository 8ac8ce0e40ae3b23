#pragma once

#include <QList>
#include <QPointer>

// Lists of objects that may be destroyed while they are listed, each watched
// through a QPointer.
class LiveObjects {
public:
    // The objects still alive, in order.
    template <class T>
    static QList<T*> of(const QList<QPointer<T>>& watched)
    {
        QList<T*> alive;
        alive.reserve(watched.size());
        for (const QPointer<T>& object : watched)
            if (object)
                alive.append(object.data());
        return alive;
    }

    template <class T>
    static QList<QPointer<T>> watch(const QList<T*>& objects)
    {
        QList<QPointer<T>> watched;
        watched.reserve(objects.size());
        for (T* object : objects)
            watched.append(object);
        return watched;
    }
};
