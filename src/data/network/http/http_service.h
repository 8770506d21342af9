#pragma once

class HttpClient;

// Holder of the one HTTP client of the process.
class HttpService {
public:
    // Created on the first call, on the calling thread, and kept until the
    // process ends; every later call returns the same client.
    static HttpClient &client();
};
