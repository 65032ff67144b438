/*
 * Tests one candidate point, the translation of tm, against the snap's priority, plane and
 * distance limits in turn. A failed test returns with the best candidate untouched. Only a winner
 * overwrites it, so successive calls on one SnapInfo keep the best.
 */
#include "vantor/interface/PivotSnap.h"

#include <cmath>

#include "host/graphicswindow.h"
#include "host/helperobj.h"
#include "host/shade.h"

void SnapToPivot(GraphicsWindow *gw, SnapInfo *snap, const IPoint2 &cursor, const Matrix3 &tm) {
    gw->setTransform(tm);
    Matrix3 invPlane = Inverse(snap->plane);
    if (snap->vertPriority <= 0 || snap->vertPriority > snap->priority)
        return;
    Point3 world = tm.GetTrans();
    if (snap->snapType == 1 || (snap->flags & SNAP_IN_PLANE)) {
        Point3 inPlane = world * invPlane;
        if (std::fabs(inPlane.z) > 0.0001f)
            return;
    }
    Point3 screen;
    if (!gw->wTransPoint(&world, &screen))
        return;
    float dx = screen.x - float(cursor.x), dy = screen.y - float(cursor.y);
    int dist = int(std::sqrt(dx * dx + dy * dy));
    if (dist > snap->strength)
        return;
    // A lower number is the stronger priority: 1 replaces a best of 2 even from farther away. At
    // equal priority 5 pixels beat 6, and a tie keeps the earlier point.
    if (snap->vertPriority < snap->priority || (snap->vertPriority == snap->priority && dist < snap->bestDist)) {
        snap->priority = snap->vertPriority;
        snap->bestWorld = world;
        snap->bestScreen.x = LONG(std::lround(screen.x));
        snap->bestScreen.y = LONG(std::lround(screen.y));
        snap->bestDist = dist;
        snap->found = TRUE;
    }
}
