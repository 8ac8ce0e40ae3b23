#pragma once

// A geometry answer of the common kinds of shape, the same bytes on every
// run: each object a polygon of 40 differences, often a hole and a line,
// sometimes a text (and, with `points`, a point). The reader's tests guard
// its results on it and the benchmark times it.

#include <QByteArray>

#include <random>

// `objects` objects, or, when `objects` is 0, as many as fill `untilBytes`.
inline QByteArray geometryAnswerSample(int objects, qsizetype untilBytes = 0, bool points = true)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(-5000, 5000);
    const auto diff = [&] { return QByteArray::number(step(rng) / 100.0, 'f', 2); };
    QByteArray out = "<reponse><emprise x0=\"650000\" y0=\"6860000\" w=\"10000\" h=\"10000\"/><couche><nom>Voirie</nom>"
                     "<styleSvg>fill:rgb(89,132,209);fill-opacity:0.5;stroke:rgb(0,0,0)</styleSvg>";
    if (untilBytes > 0)
        out.reserve(untilBytes + 4096);
    for (int id = 1; objects > 0 ? id <= objects : out.size() < untilBytes; ++id) {
        out += "<o id=\"" + QByteArray::number(id) + "\" c=\"655000,6865000\" nature=\"troncon\">";
        if (id % 3 == 0)
            out += "<st c=\"#00FF00\" wo=\"2\"/>";
        out += "<s type=\"2\" orig=\"" + diff() + ',' + diff() + "\" coord=\"";
        for (int v = 0; v < 40; ++v)
            out += diff() + ',' + diff() + (v < 39 ? "," : "");
        out += "\"/>";
        if (id % 2 == 0)
            out += "<s type=\"2\" hole=\"true\" orig=\"10,10\" coord=\"5,0,0,5,-5,0\"/>";
        if (id % 4 == 0)
            out += "<s type=\"1\" orig=\"20,20\" coord=\"" + diff() + ',' + diff() + ',' + diff() + ',' + diff() + "\"/>";
        if (points && id % 7 == 0)
            out += "<s type=\"0\" orig=\"" + diff() + ',' + diff() + "\" coord=\"\"/>";
        if (id % 100 == 0)
            out += "<s type=\"5\" orig=\"30,30\" t=\"Rue " + QByteArray::number(id) + "\" h=\"12\" angle=\"0\"/>";
        out += "</o>";
    }
    out += "</couche></reponse>";
    return out;
}
