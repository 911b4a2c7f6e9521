#!/usr/bin/env python3
"""A phone's slow uplink in front of a server: what a client sends reaches the server at a chosen
rate; what the server answers comes back at once.

    slow_link.py UPSTREAM_PORT BYTES_PER_SECOND    listens on a free port of 127.0.0.1 and prints it
"""
import socket
import sys
import threading
import time

CHUNK = 1024


def pump(source, sink, rate):
    """Copies until either side closes; `rate` bytes a second at most, or as fast as it comes."""
    started, sent = time.monotonic(), 0
    try:
        while True:
            data = source.recv(CHUNK)
            if not data:
                break
            if rate:
                sent += len(data)
                ahead = sent / rate - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, upstream_port, rate):
    try:
        server = socket.create_connection(("127.0.0.1", upstream_port))
    except OSError:
        client.close()
        return
    up = threading.Thread(target=pump, args=(client, server, rate), daemon=True)
    up.start()
    pump(server, client, 0)
    up.join()
    client.close()
    server.close()


def main():
    upstream_port, rate = int(sys.argv[1]), float(sys.argv[2])
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, upstream_port, rate), daemon=True).start()


if __name__ == "__main__":
    main()
