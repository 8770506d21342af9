#!/usr/bin/env python3
"""A loopback HTTP server that misbehaves on purpose, for measuring and trying
Pellmire against hostile answers by hand and from bench/hostile_memory.sh.

    hostile_server.py [PORT]     (0 or nothing: a free port, printed on stdout)

Paths:
    /small.html       a page with one small image
    /asset.html       a page whose one image, big.bin, is 1 GiB
    /big.bin          1 GiB of zero bytes, with its Content-Length
    /page200m.html    a 200 MiB page (with a few images)
    /endless.html     a page that never ends
    /silent.html      accepts, reads the request and never answers
    /deep.json        a JSON list nested 30,000 deep (200)
    /deep404.json     the same as the body of a 404
    /self.html        a page that links its own saved name, index.html
    /nul.html         a page whose image reference holds a NUL byte
    /tiny.png         a few bytes
"""
import socket
import sys
import threading

CHUNK = b"\0" * (1 << 20)


def page(body):
    return b"<!DOCTYPE html><html><body>\n" + body + b"\n</body></html>\n"


def send_head(conn, status, content_type, length=None, extra=b""):
    head = b"HTTP/1.1 " + status + b"\r\nContent-Type: " + content_type + b"\r\n"
    if length is not None:
        head += b"Content-Length: " + str(length).encode() + b"\r\n"
    head += extra + b"Connection: close\r\n\r\n"
    conn.sendall(head)


def send_whole(conn, status, content_type, body):
    send_head(conn, status, content_type, len(body))
    conn.sendall(body)


def answer(conn, path):
    if path == "/silent.html":
        threading.Event().wait()  # holds the connection open for good
    elif path == "/big.bin":
        size = 1 << 30
        send_head(conn, b"200 OK", b"application/octet-stream", size)
        for _ in range(size // len(CHUNK)):
            conn.sendall(CHUNK)
    elif path == "/endless.html":
        send_head(conn, b"200 OK", b"text/html")
        line = b"<p>" + b"more " * 200 + b"</p>\n"
        block = line * 1000
        while True:
            conn.sendall(block)
    elif path == "/page200m.html":
        line = b"<p>" + b"text " * 190 + b"</p>\n"  # 1 KiB
        body = page(b'<img src="tiny.png">\n' + line * (200 * 1024) + b'<img src="tiny.png">')
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", body)
    elif path == "/small.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="tiny.png">'))
    elif path == "/asset.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="big.bin">'))
    elif path in ("/deep.json", "/deep404.json"):
        status = b"200 OK" if path == "/deep.json" else b"404 Not Found"
        send_whole(conn, status, b"application/json", b"[" * 30000 + b"]" * 30000)
    elif path == "/self.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8",
                   page(b'<link rel="home" href="index.html">\n<img src="tiny.png">'))
    elif path == "/nul.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="a\0b.png">\n<img src="tiny.png">'))
    elif path == "/tiny.png":
        send_whole(conn, b"200 OK", b"image/png", b"\x89PNG\r\n\x1a\n")
    else:
        send_whole(conn, b"404 Not Found", b"text/plain", b"not found")


def serve(conn):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            data = conn.recv(65536)
            if not data:
                return
            request += data
        path = request.split(b" ", 2)[1].decode("latin-1").split("?", 1)[0]
        answer(conn, path)
    except OSError:
        pass  # the client went away
    finally:
        conn.close()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(sys.argv[1]) if len(sys.argv) > 1 else 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
