#!/bin/bash
# Prepares this machine for the printing integration test: the CUPS scheduler running, and a
# PDF queue (cups-pdf) as the default destination. Safe to run again: every step checks
# first and does only what is missing. Needs root.
#
# Usage: bash tests/presentation/cups-setup.sh
# The queue's name can be changed with ZORVAL_PDF_QUEUE (default: ZorvalPDF).
set -euo pipefail

queue="${ZORVAL_PDF_QUEUE:-ZorvalPDF}"
packages=(cups cups-client printer-driver-cups-pdf poppler-utils)

if [ "$(id -u)" -ne 0 ]; then
  echo "cups-setup: must run as root" >&2
  exit 2
fi

# 1. Packages.
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "cups-setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# 2. A text filter whose PDF keeps its text readable. texttopdf embeds its fonts without a
#    Unicode map when CHARSET is set (as the scheduler always sets it), so pdftotext cannot
#    read such a PDF back; without CHARSET it uses the standard Courier fonts, one byte a
#    character, so the text is first narrowed to Latin-1 (other characters become "?", which
#    keeps the columns). The conversion is cheaper than the stock one, so plain-text jobs on
#    this machine take it.
filter=/usr/lib/cups/filter/zorval-texttopdf
convs=/etc/cups/zorval-text.convs
filter_text='#!/bin/sh
# Plain text to PDF in the standard Courier fonts, so that the text can be extracted again.
unset CHARSET
if [ -n "$6" ]; then exec <"$6"; fi
iconv -f UTF-8 -t ISO-8859-1//TRANSLIT | "${CUPS_SERVERBIN:-/usr/lib/cups}/filter/texttopdf" "$1" "$2" "$3" "$4" "$5"'
convs_text="$(printf 'text/plain\t\tapplication/pdf\t\t10\tzorval-texttopdf')"
reload=0
if [ "$(cat "$filter" 2>/dev/null)" != "$filter_text" ]; then
  printf '%s\n' "$filter_text" > "$filter"
  chmod 755 "$filter"
  reload=1
fi
if [ "$(cat "$convs" 2>/dev/null)" != "$convs_text" ]; then
  printf '%s\n' "$convs_text" > "$convs"
  reload=1
fi

# 3. The scheduler. Without an init system it is started directly; it forks into the background.
scheduler_running() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }
if ! scheduler_running; then
  echo "cups-setup: starting cupsd"
  mkdir -p /run/cups
  /usr/sbin/cupsd
  for _ in $(seq 1 50); do
    scheduler_running && break
    sleep 0.2
  done
  if ! scheduler_running; then
    echo "cups-setup: cupsd did not come up" >&2
    exit 1
  fi
elif [ "$reload" -eq 1 ] && [ -s /run/cups/cupsd.pid ]; then
  echo "cups-setup: reloading cupsd for the text filter"
  kill -HUP "$(cat /run/cups/cupsd.pid)"
  for _ in $(seq 1 50); do
    sleep 0.2
    scheduler_running && break
  done
fi

# 4. The PDF queue, enabled, accepting jobs and made the default destination.
if ! lpstat -p "$queue" >/dev/null 2>&1; then
  model="$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_noopt\.ppd/ && !found {print $1; found = 1}')"
  if [ -z "$model" ]; then
    model="$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ && !found {print $1; found = 1}')"
  fi
  if [ -z "$model" ]; then
    echo "cups-setup: no cups-pdf model found (lpinfo -m)" >&2
    exit 1
  fi
  echo "cups-setup: adding queue $queue ($model)"
  lpadmin -p "$queue" -E -v cups-pdf:/ -m "$model"
fi
cupsenable "$queue"
cupsaccept "$queue"
lpadmin -d "$queue"

# 5. Where the PDF files go: Out of cups-pdf.conf (${HOME} is the job owner's home directory).
out="$(awk '$1 == "Out" {print $2}' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)"
echo "cups-setup: default destination $(lpstat -d | sed 's/.*: //'), PDF files in ${out:-\${HOME\}/PDF}"
