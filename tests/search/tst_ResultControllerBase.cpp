#include "protocol/XmlAnswer.h"
#include "search/ResultController.h"
#include "search/ResultEvent.h"

#include "FakeTextSearches.h"

#include <QtTest>

namespace {

QByteArray item(const QString& id)
{
    return FakeTextSearches::resultItem(id, "École " + id, "rue " + id, 651000, 6861000);
}

}

// The reader of search answers: one list per search of the answer, its
// outcome announced on itself; an answer it cannot use leaves its lists.
class tst_ResultControllerBase : public QObject {
    Q_OBJECT

private slots:
    void anAnswerGivesOneListPerSearch_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("event");
        // "name:infoName:ids" per list; the earlier lists stay when the answer is of no use.
        QTest::addColumn<QStringList>("lists");

        const QStringList earlier{"Avant:Ecoles:1"};
        QTest::newRow("too many objects") << FakeTextSearches::TOO_MANY_ANSWER << ResultEvent::TOO_MANY_RESULTS
                                          << earlier;
        QTest::newRow("no search") << QByteArray("<RESULTAT><AUTRE/></RESULTAT>") << ResultEvent::NO_RESULTS
                                   << earlier;
        QTest::newRow("searches without objects")
            << FakeTextSearches::searchAnswer("Adresse", "Ecoles", {}) << ResultEvent::NO_RESULTS << earlier;
        QTest::newRow("searches in order, an empty one included, infoName only when given")
            << ("<RESULTAT><RECHERCHE><NAME>Vide</NAME></RECHERCHE>"
                + FakeTextSearches::searchElement("Adresse", "Ecoles", {item("12"), item("13")})
                + FakeTextSearches::searchElement("Parcelles", "", {item("1")}) + "</RESULTAT>")
            << ResultEvent::ON_RESULTS << QStringList{"Vide::", "Adresse:Ecoles:12,13", "Parcelles::1"};
        QStringList many;
        QList<QByteArray> items;
        for (int i = 0; i < 45; ++i) {
            many << QString::number(i);
            items << item(many.last());
        }
        QTest::newRow("more than a page, whole list")
            << FakeTextSearches::searchAnswer("Adresse", "Ecoles", items) << ResultEvent::ON_RESULTS
            << QStringList{"Adresse:Ecoles:" + many.join(',')};
    }
    void anAnswerGivesOneListPerSearch()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, event);
        QFETCH(QStringList, lists);

        ResultController reader;
        reader.loadResults(XmlAnswer::parseText(FakeTextSearches::searchAnswer("Avant", "Ecoles", {item("1")})).root());
        QStringList heard;
        for (const QString& type : {ResultEvent::TOO_MANY_RESULTS, ResultEvent::NO_RESULTS, ResultEvent::ON_RESULTS,
                                    ResultModel::DATA_PROVIDER_CHANGE}) {
            reader.addEventListener(type, [&heard, type](Event&) { heard << type; });
            reader.model().addEventListener(type, [&heard, type](Event&) { heard << type; });
        }

        reader.loadResults(XmlAnswer::parseText(answer).root());
        QStringList read;
        for (const auto& list : reader.searchResults()) {
            QStringList ids;
            QString infoName;
            for (const SearchResultModelPtr& result : list->content()) {
                ids << result->champGeo();
                infoName = result->infoName();
                QCOMPARE(result->nameRech(), list->searchName());
            }
            read << list->searchName() + ':' + infoName + ':' + ids.join(',');
        }
        QCOMPARE(read, lists);
        const QStringList expected = event == ResultEvent::ON_RESULTS
                                         ? QStringList{ResultModel::DATA_PROVIDER_CHANGE, event}
                                         : QStringList{event};
        QCOMPARE(heard, expected);
    }

    void clearEmptiesTheLists()
    {
        ResultController reader;
        reader.loadResults(XmlAnswer::parseText(FakeTextSearches::searchAnswer("Avant", "Ecoles", {item("1")})).root());
        QCOMPARE(reader.searchResults().size(), 1);
        reader.clear();
        QVERIFY(reader.searchResults().isEmpty());
    }
};

QTEST_MAIN(tst_ResultControllerBase)
#include "tst_ResultControllerBase.moc"
