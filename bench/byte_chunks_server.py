#!/usr/bin/env python3
"""A loopback HTTP server whose one asset comes as 1-byte chunks, for
measuring what a body cut into the smallest pieces costs a writer.

    byte_chunks_server.py [PORT]   (0 or nothing: a free port, printed on stdout)

Paths:
    /page.html   a page whose one image is a.bin
    /a.bin       1 MiB (SIZE bytes) in chunked encoding, one byte a chunk

The whole answer is built once and sent in one go, so that the server's own
pace is not what is measured. SIZE is 1048576 unless the environment sets
PELLMIRE_CHUNKED_SIZE. Compare, for instance:
    capture_bench http://127.0.0.1:PORT/page.html /tmp/site
    curl -s -o /tmp/x http://127.0.0.1:PORT/a.bin
and count their writes with strace -f -c -e trace=write.
"""
import os
import socket
import sys
import threading

SIZE = int(os.environ.get("PELLMIRE_CHUNKED_SIZE", str(1 << 20)))

PAGE = b'<!DOCTYPE html><html><body>\n<img src="a.bin">\n</body></html>\n'
PAGE_ANSWER = (b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
               + str(len(PAGE)).encode() + b"\r\n\r\n" + PAGE)
ASSET_ANSWER = (b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                b"Transfer-Encoding: chunked\r\n\r\n"
                + b"".join(b"1\r\n" + bytes([i & 0xFF]) + b"\r\n" for i in range(SIZE))
                + b"0\r\n\r\n")
NOT_FOUND = b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"


def serve(connection):
    with connection:
        pending = b""
        while True:
            while b"\r\n\r\n" not in pending:
                data = connection.recv(65536)
                if not data:
                    return
                pending += data
            head, pending = pending.split(b"\r\n\r\n", 1)
            path = head.split(b" ", 2)[1] if head.count(b" ") >= 2 else b""
            if path == b"/page.html":
                connection.sendall(PAGE_ANSWER)
            elif path == b"/a.bin":
                connection.sendall(ASSET_ANSWER)
            else:
                connection.sendall(NOT_FOUND)


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
