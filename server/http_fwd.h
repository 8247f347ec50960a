// Names of the HTTP library's server types, for headers that only pass them by reference.
#pragma once

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib
