/*
 * Fetches one stored XML answer by its key and parses it. getList builds the predicate, waits
 * until the store is readable, selects the xml column and hands the parsed result to the handler.
 * A missing row, a null column and text that does not parse all reach the handler as the same null
 * answer; the last also leaves a warning in the log.
 */
#include "plugins/multimedia/MultimediaListPersistor.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"

#include <QPointer>

MultimediaListPersistor::MultimediaListPersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : QueuedPersistor(DATABASE_NAME, std::move(initHandler), parent)
{
    Q_UNUSED(dbName);
}

std::unique_ptr<TableStructure> MultimediaListPersistor::createTableStruct()
{
    auto s = std::make_unique<TableStructure>(TABLE_NAME, DATABASE_NAME);
    s->addField(FIELD_KEY, TableStructure::FIELD_TEXT, false, true);
    s->addField(FIELD_XML, TableStructure::FIELD_XML);
    return s;
}

XmlAnswer MultimediaListPersistor::parseStoredList(const QString& text)
{
    // The match is exact and at the very start: text with another declaration, or with a space
    // before this one, goes to the parser whole.
    const QString body = text.startsWith(XML_DECLARATION) ? text.mid(XML_DECLARATION.size()) : text;
    QString error;
    XmlAnswer answer = XmlAnswer::parseText(body, &error);
    if (answer.isNull())
        DebugLogger::warn(QStringLiteral("Liste d'images enregistrée illisible : ") + error, {}, "getList");
    return answer;
}

void MultimediaListPersistor::getList(const QString& key, ListHandler handler)
{
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(FIELD_KEY));
    compare->setRight(std::make_shared<LiteralExpression>(key));
    const PredicatePrinter predicate(compare);
    // The wait can outlast this object; the select is then skipped and the handler is not called.
    QPointer<MultimediaListPersistor> self(this);
    whenReadable([self, predicate, handler] {
        if (!self)
            return;
        self->doSelect({FIELD_XML}, predicate, [handler](const std::optional<SQLResult>& result) {
            XmlAnswer list;
            if (result && !result->data.isEmpty()) {
                const QVariant xml = result->data.first().value(FIELD_XML);
                if (xml.isValid() && !xml.isNull())
                    list = parseStoredList(xml.toString());
            }
            if (handler)
                handler(list);
        });
    });
}
