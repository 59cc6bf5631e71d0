#!/usr/bin/env bash
# Makes a development code-signing certificate in DIR: a CA of its own (ca.pem) and a signer issued by it
# (signer.p12, its password in password.txt). Valid from 2000 to 2099, so that any commit time can be the
# signing time. For test builds only.
set -euo pipefail
dir=$1
rm -rf "$dir.new"
mkdir -p "$dir.new/issued"
cd "$dir.new"
cat >ca.cnf <<'CNF'
[ca]
default_ca = development
[development]
database = index.txt
new_certs_dir = issued
serial = serial
default_md = sha256
policy = any_name
unique_subject = no
[any_name]
commonName = supplied
organizationName = optional
[root]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
: >index.txt
echo 01 >serial
validity=(-startdate 20000101000000Z -enddate 20991231235959Z)
quiet() { "$@" >>openssl.log 2>&1 || { cat openssl.log >&2; exit 1; }; }
quiet openssl req -new -newkey rsa:2048 -nodes -keyout ca.key -out ca.csr \
    -subj "/O=Tandrel development/CN=Tandrel development code-signing CA (not for release)"
quiet openssl ca -batch -config ca.cnf -selfsign -keyfile ca.key -in ca.csr -out ca.pem -extensions root \
    -notext "${validity[@]}"
quiet openssl req -new -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
    -subj "/O=Tandrel development/CN=Tandrel development code signing (not for release)"
quiet openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in signer.csr -out signer.pem \
    -extensions signer -notext "${validity[@]}"
openssl rand -hex 24 | tr -d '\n' >password.txt
quiet openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -name "development signer" \
    -passout file:password.txt -out signer.p12
rm -f ca.csr signer.csr
cd ..
rm -rf "$dir"
mv "$dir.new" "$dir"
