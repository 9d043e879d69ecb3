#pragma once

/// What the host of the social client adopts to start a session. It has no operations: the
/// client keeps the delegate it is given and never calls it.
class OstranaTrimwellSessionDelegate {
public:
    virtual ~OstranaTrimwellSessionDelegate() = default;
};
