/*
 * Walks the world's body list and writes each body's position and angle, converted to screen
 * terms, into the view found through the adapter.
 */
#include "physics/BodySync.h"

#include "physics/Box2DAdapter.h"
#include "physics/ScreenHeight.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/View.h"
#include "shared/Units.h"

void syncViewsToBodies(b2World& world, bool keepFixedBlocks) {
    float H = landscapeScreenHeight();
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        platform::View* view = Box2DAdapter::viewOf(body);
        // A body whose stored view pointer is 0 has nothing on screen to move.
        if (!view)
            continue;
        if (keepFixedBlocks && view->tag == tagOf(ElementKind::FixedBlock))
            continue;
        ScreenPoint centre = screenFromWorld(body->GetPosition(), H);
        view->setCenter({centre.x, centre.y});
        view->setTransform(
            platform::AffineTransform::makeRotation(viewRotationForBodyAngle(body->GetAngle())));
    }
}
