/*
 * Loads search answers into a ResultController and compares the lists and events that come out.
 * Each answer under test follows a good one holding the search "Avant", so lists that were kept
 * can be told from lists that were replaced or emptied. The table of ordinary answers checks
 * outcomes and events; the huge, cut and mutated ones go through read(), which returns just the
 * lists.
 */
#include "../protocol/AnswerFuzz.h"

#include "protocol/net/XmlAnswer.h"
#include "search/search/ResultController.h"
#include "search/search/ResultEvent.h"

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
        // A search that is named but holds no object counts as no result when nothing else in the
        // answer has one, so the earlier lists stay.
        QTest::newRow("searches without objects")
            << FakeTextSearches::searchAnswer("Adresse", "Ecoles", {}) << ResultEvent::NO_RESULTS << earlier;
        // Here the empty search is kept, since others beside it have objects. "Vide::" reads as
        // name Vide, no infoName, no ids; "Parcelles::1" as no infoName and the single id 1.
        QTest::newRow("searches in order, an empty one included, infoName only when given")
            << ("<RESULTAT><RECHERCHE><NAME>Vide</NAME></RECHERCHE>"
                + FakeTextSearches::searchElement("Adresse", "Ecoles", {item("12"), item("13")})
                + FakeTextSearches::searchElement("Parcelles", "", {item("1")}) + "</RESULTAT>")
            << ResultEvent::ON_RESULTS << QStringList{"Vide::", "Adresse:Ecoles:12,13", "Parcelles::1"};
        QStringList many;
        QList<QByteArray> items;
        // The 45 ids, 0 to 44, are all expected in one list, so a reader that stopped at a page's
        // end would fail here.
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
        // The listeners come after the first load, so heard holds just the events of the answer
        // under test. Reader and model write into the same list: an outcome announced on both
        // would show up twice.
        for (const QString& type : {ResultEvent::TOO_MANY_RESULTS, ResultEvent::NO_RESULTS, ResultEvent::ON_RESULTS,
                                    ResultModel::DATA_PROVIDER_CHANGE}) {
            reader.addEventListener(type, [&heard, type](Event&) { heard << type; });
            reader.model().addEventListener(type, [&heard, type](Event&) { heard << type; });
        }

        reader.loadResults(XmlAnswer::parseText(answer).root());
        QStringList read;
        for (const auto& list : reader.searchResults()) {
            QStringList ids;
            // Keeps the value of the last result and stays empty for a list without results.
            QString infoName;
            for (const SearchResultModelPtr& result : list->content()) {
                ids << result->champGeo();
                infoName = result->infoName();
                QCOMPARE(result->nameRech(), list->searchName());
            }
            read << list->searchName() + ':' + infoName + ':' + ids.join(',');
        }
        QCOMPARE(read, lists);
        // An answer that is used announces the changed lists before its outcome; one of no use
        // announces the outcome alone, as the lists did not change.
        const QStringList expected = event == ResultEvent::ON_RESULTS
                                         ? QStringList{ResultModel::DATA_PROVIDER_CHANGE, event}
                                         : QStringList{event};
        QCOMPARE(heard, expected);
    }

    // Text and proximity searches share this reader: answers of any shape, read without recursion.
    void answersOfExtremeShape_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("lists");
        const QStringList earlier{"Avant:1"};
        // The outer nested ITEM counts as one result without a CHAMPGEO, hence the empty id after
        // the comma: "7" and "" join to "7,". Item 8, at the bottom, does not become a result of
        // its own.
        QTest::newRow("items nested a million deep, after one item")
            << "<RESULTAT><RECHERCHE><NAME>Adresse</NAME><REPONSES>" + item("7")
                   + XmlMutator::nested(1000000, item("8"), "ITEM") + "</REPONSES></RECHERCHE></RESULTAT>"
            << QStringList{"Adresse:7,"};
        // The CHAMPGEO that follows the deep value must still be read, so the reader has to find
        // its way back up to the item.
        QTest::newRow("a value nested a million deep")
            << "<RESULTAT><RECHERCHE><NAME>Adresse</NAME><REPONSES><ITEM><VAL1>" + XmlMutator::nested(1000000, "x")
                   + "</VAL1><CHAMPGEO>9</CHAMPGEO></ITEM></REPONSES></RECHERCHE></RESULTAT>"
            << QStringList{"Adresse:9"};
        QTest::newRow("a million levels left open")
            << "<RESULTAT><RECHERCHE>" + QByteArray("<ITEM>").repeated(1000000) << earlier;
        QTest::newRow("an item with a million attributes")
            << "<RESULTAT><RECHERCHE><NAME>Adresse</NAME><REPONSES>"
                   + XmlMutator::manyAttributes("ITEM", 1000000, "><CHAMPGEO>5</CHAMPGEO></ITEM>")
                   + "</REPONSES></RECHERCHE></RESULTAT>"
            << QStringList{"Adresse:5"};
        QTest::newRow("a million attributes, never closed")
            << "<RESULTAT><RECHERCHE>" + XmlMutator::manyAttributes("ITEM", 1000000, "") << earlier;
    }
    void answersOfExtremeShape()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, lists);
        QCOMPARE(read(answer), lists);
    }

    void answersCutAtEveryByteAndMutated()
    {
        const QByteArray sample = FakeTextSearches::searchAnswer("Adresse", "Ecoles", {item("12"), item("13")});
        // Stops one byte short of the full answer, which is compared on its own below. Whatever
        // the cut, one list has to be left, be it the earlier one or the one just read.
        for (int length = 0; length < sample.size(); ++length)
            QVERIFY(read(sample.left(length)).size() == 1);
        QCOMPARE(read(sample), QStringList{"Adresse:12,13"});
        XmlMutator mutator(sample);
        // A mutation may also leave no list, so up to one is accepted.
        for (int i = 0; i < 300; ++i)
            QVERIFY(read(mutator.next()).size() <= 1);
    }

    void clearEmptiesTheLists()
    {
        ResultController reader;
        reader.loadResults(XmlAnswer::parseText(FakeTextSearches::searchAnswer("Avant", "Ecoles", {item("1")})).root());
        QCOMPARE(reader.searchResults().size(), 1);
        reader.clear();
        QVERIFY(reader.searchResults().isEmpty());
    }

private:
    // "name:ids" per list once the answer is read after an earlier one ("Avant:1").
    static QStringList read(const QByteArray& answer)
    {
        // A reader of its own for each call: nothing left by one damaged answer reaches the next.
        ResultController reader;
        reader.loadResults(XmlAnswer::parseText(FakeTextSearches::searchAnswer("Avant", "Ecoles", {item("1")})).root());
        reader.loadResults(XmlAnswer::parseText(QString::fromUtf8(answer)).root());
        QStringList lists;
        for (const auto& list : reader.searchResults()) {
            QStringList ids;
            for (const SearchResultModelPtr& result : list->content())
                ids << result->champGeo();
            lists << list->searchName() + ':' + ids.join(',');
        }
        return lists;
    }
};

QTEST_MAIN(tst_ResultControllerBase)
#include "tst_ResultControllerBase.moc"
