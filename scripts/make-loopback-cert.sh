#!/usr/bin/env bash
# Makes a small certificate authority and a certificate for 127.0.0.1 and localhost, signed by
# it, in DIR (ca.pem, server.pem, server.key), unless they are already there and still valid.
# The reference server serves HTTPS with server.pem; the app trusts ca.pem (--ca-file).
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
if [ -f ca.pem ] && [ -f server.pem ] && [ -f server.key ] &&
   openssl x509 -checkend 86400 -noout -in server.pem >/dev/null 2>&1; then
  exit 0
fi
umask 077
openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=pelumo loopback CA" \
  -keyout ca.key -out ca.pem >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout server.key -out server.csr >/dev/null 2>&1
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
  -extfile server.ext -out server.pem >/dev/null 2>&1
rm -f server.csr server.ext ca.srl
chmod 644 ca.pem server.pem
