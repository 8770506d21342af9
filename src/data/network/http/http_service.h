#pragma once

class HttpClient;

// Holder of the one HTTP client of the process.
class HttpService {
public:
    // Created on the first call, on the calling thread, with the request log
    // as its one interceptor, and kept until the process ends; every later
    // call returns the same client.
    static HttpClient &client();
};
