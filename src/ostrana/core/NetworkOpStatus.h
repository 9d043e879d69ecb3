#pragma once

/// How the transfer of a server record ended, as its HTTP delegate is told.
enum class NetworkOpStatus : int {
    /// Finished with 200, 201 or 202 (or a response without an HTTP status).
    Succeeded = 0,
    /// No connection, or the connection failed without a 404 response before it.
    Failed = 2,
    /// Finished with any other HTTP status (400 too, unless `BadRequest` applies).
    HttpError = 3,
    /// The connection failed after a response with status 404 had arrived.
    NotFound = 4,
    /// Finished with 410.
    Gone = 5,
    /// A null post finished at another URL than its own, whatever the status.
    Redirected = 6,
    /// 400 on a system whose major version is 2.
    BadRequest = 7,
};
