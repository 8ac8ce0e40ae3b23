#pragma once

#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/stores/QueuedPersistor.h"

#include <memory>

// A queued store whose lookups are Derived::Read values (a key and a handler)
// and, when Derived has a Write type, whose writes carry a key too. A lookup
// with a handler is answered by Derived::onRead(read, row), row null when
// nothing is stored; one without a handler is dropped.
template <class Derived>
class TypedQueuedPersistor : public QueuedPersistor {
public:
    using QueuedPersistor::QueuedPersistor;

protected:
    QString getObjectKey(const QVariant& object) override
    {
        using Read = typename Derived::Read;
        if (object.metaType() == QMetaType::fromType<Read>())
            return object.value<Read>().key;
        if constexpr (requires { typename Derived::Write; }) {
            using Write = typename Derived::Write;
            if (object.metaType() == QMetaType::fromType<Write>())
                return object.value<Write>().key;
        }
        return QueuedPersistor::getObjectKey(object);
    }

    void onSelection(const QVariant& request, const QVariantMap* row) override
    {
        using Read = typename Derived::Read;
        if (request.metaType() != QMetaType::fromType<Read>())
            return;
        const Read read = request.value<Read>();
        if (read.handler)
            static_cast<Derived*>(this)->onRead(read, row);
    }

    // The update predicate: field equal to value.
    static PredicatePrinter keyEquals(const QString& field, const QVariant& value)
    {
        auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
        compare->setLeft(std::make_shared<FieldExpression>(field));
        compare->setRight(std::make_shared<LiteralExpression>(value));
        return PredicatePrinter(compare);
    }
};
