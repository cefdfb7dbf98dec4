// The invitation: the engine runs, the show plugs in through its callbacks.

#include "engine/application.h"
#include "platform/standard_streams.h"
#include "show/show.h"

int main(int, char**)
{
    keepStandardStreamsApart();
    theApplication->onUpdate = onUpdate;
    theApplication->onDraw = onDraw;
    theApplication->onInit = onInit;
    theApplication->onShutdown = onShutdown;
    theApplication->configure("Duska Tarnik 3 Invitation!", 1024, 768, 24, true);
    theApplication->run();
}
