# usage: mail_address.py ADDRESS SUBJECT
# The mailto address with the subject percent-encoded by Python's quote, no character safe.
import sys, urllib.parse
sys.stdout.write('mailto:' + sys.argv[1] + '?subject=' + urllib.parse.quote(sys.argv[2], safe=''))
