#pragma once

// The social client's shared services, released together: by the program before its statics
// end (they deregister from the notification centre and the run loop, which must still
// stand), and by the test host between tests.
class OvSharedInstances {
public:
    /// Releases the Game Center support, the game session, the login handler, the post queue,
    /// the fetch manager, both sessions and the data store, in that order.
    static void releaseAll();
};
