#include "SampleGround.h"

const SampleGround& SampleGround::initial()
{
    static const SampleGround ground = [] {
        SampleGround made;
        const auto school = [&](const QString& id, const QString& name, const QString& address, double x, double y,
                                const QString& type, const QString& count, const QString& opened, const QString& uai) {
            made.m_objects.append({QStringLiteral("Ecoles"), id, name, 0, {{QPointF(x, y)}},
                                   {{"NOM", name}, {"EFFECTIF", count}, {"TYPE", type}, {"OUVERTURE", opened},
                                    {"CODE_UAI", uai}, {"ADRESSE", address}}});
        };
        school("12", "École Jules Ferry", "1 rue de l'Église", 651200, 6861500, "P", "212", "01/09/1962", "0750012A");
        school("13", "École Victor Hugo", "8 place du Marché", 652400.5, 6862250, "M", "148", "03/09/1975", "0750013B");
        int next = 100;
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 8; ++column) {
                const QString id = QString::number(next++);
                made.m_objects.append({QStringLiteral("Ecoles"), id, QStringLiteral("École ") + id, 0,
                                       {{QPointF(650500.0 + column * 1250, 6860500.0 + row * 1200)}},
                                       {{"NOM", QStringLiteral("École ") + id},
                                        {"TYPE", (row + column) % 2 == 0 ? QStringLiteral("P") : QStringLiteral("M")}}});
            }
        const auto square = [](double x, double y, double side) {
            return QList<QPointF>{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
        };
        made.m_objects.append({QStringLiteral("Parcelles"), "1", "AB 101", 2, {square(651000, 6861000, 400)},
                               {{"NUMERO", "AB 101"}, {"SURFACE", "1520.5"}, {"PROPRIETAIRE", "Commune"}}});
        made.m_objects.append({QStringLiteral("Parcelles"), "2", "AB 102", 2, {square(652000, 6862000, 300)},
                               {{"NUMERO", "AB 102"}, {"SURFACE", "980"}, {"PROPRIETAIRE", "M. Martin"}}});
        made.m_objects.append({QStringLiteral("Rues"), "r1", "Rue de la Gare", 1,
                               {{QPointF(650000, 6861000), QPointF(660000, 6861000)}}, {{"ADRESSE", "12 avenue de la Gare"}}});
        made.m_objects.append({QStringLiteral("Rues"), "r2", "Rue du Parc", 1,
                               {{QPointF(650000, 6862000), QPointF(660000, 6862000)}},
                               {{"ADRESSE", "3 rue du Parc"}}});
        made.m_objects.append({QStringLiteral("Rues"), "r3", "Rue des Écoles", 1,
                               {{QPointF(651000, 6860000), QPointF(651000, 6866000)}},
                               {{"ADRESSE", "5 rue des Écoles"}}});
        return made;
    }();
    return ground;
}

QRectF SampleGround::extent() const
{
    QRectF out;
    for (const GroundObject& o : m_objects)
        for (const auto& part : o.parts)
            for (const QPointF& p : part)
                out = out.isNull() ? QRectF(p, QSizeF(0, 0)) : out.united(QRectF(p, QSizeF(0, 0)));
    return out;
}

QList<GroundObject> SampleGround::objects(const QString& layer) const
{
    if (layer.isEmpty())
        return m_objects;
    QList<GroundObject> out;
    for (const GroundObject& o : m_objects)
        if (o.layer == layer)
            out.append(o);
    return out;
}

std::optional<GroundObject> SampleGround::object(const QString& layer, const QString& id) const
{
    for (const GroundObject& o : m_objects)
        if (o.layer == layer && o.id == id)
            return o;
    return std::nullopt;
}

QString SampleGround::add(GroundObject object)
{
    if (object.id.isEmpty()) {
        int last = 0;
        for (const GroundObject& o : m_objects)
            if (o.layer == object.layer)
                last = std::max(last, o.id.toInt());
        object.id = QString::number(last + 1);
    }
    if (this->object(object.layer, object.id))
        return QString();
    m_objects.append(object);
    ++m_version;
    return object.id;
}

bool SampleGround::replace(const GroundObject& object)
{
    for (GroundObject& o : m_objects)
        if (o.layer == object.layer && o.id == object.id) {
            o = object;
            ++m_version;
            return true;
        }
    return false;
}

bool SampleGround::remove(const QString& layer, const QString& id)
{
    for (qsizetype i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].layer == layer && m_objects[i].id == id) {
            m_objects.removeAt(i);
            ++m_version;
            return true;
        }
    return false;
}

bool SampleGround::setAttributes(const QString& layer, const QString& id, const QMap<QString, QString>& values)
{
    for (GroundObject& o : m_objects)
        if (o.layer == layer && o.id == id) {
            o.attributes.insert(values);
            ++m_version;
            return true;
        }
    return false;
}
