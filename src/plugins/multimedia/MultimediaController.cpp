/*
 * Extends the base handling of a directory list by opening a sub-directory without a tap. A failed
 * list stops before that; a list without nested directories still counts as handled.
 */
#include "plugins/multimedia/MultimediaController.h"

XmlAnswer MultimediaController::firstSubRepertory(const XmlAnswer& answer)
{
    // An empty top-level `dir` is passed over: with A empty and B holding C and D, the result is
    // C.
    for (pugi::xml_node top = answer.root().child("dir"); top; top = top.next_sibling("dir")) {
        if (const pugi::xml_node nested = top.child("dir"))
            return XmlAnswer::parseText(XmlAnswer::nodeText(nested));
    }
    return {};
}

bool MultimediaController::getRepertoriesFromServerHandler(const XmlAnswer& answer)
{
    if (!MBController::getRepertoriesFromServerHandler(answer))
        return false;
    const XmlAnswer first = firstSubRepertory(answer);
    if (first.isXml())
        selectRepertory(first);
    return true;
}
