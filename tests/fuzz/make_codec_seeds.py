#!/usr/bin/env python3
# Remakes codecs-seeds/ for fuzz_codecs: real packets of every decoder path, framed the way the
# target reads them (a selector byte, then 16-bit big-endian lengths). Needs the corpus and
# ffmpeg (to re-wrap the H.264 fixture as FLV). Usage: make_codec_seeds.py OUT_DIR
import subprocess, tempfile
import struct,os,sys,zlib
out=sys.argv[1]; os.makedirs(out,exist_ok=True)
def flvtags(path):
    d=open(path,'rb').read(); p=struct.unpack('>I',d[5:9])[0]+4; tags=[]
    while p+11<=len(d):
        t=d[p]&0x1f; n=int.from_bytes(d[p+1:p+4],'big'); tags.append((t,d[p+11:p+11+n])); p+=11+n+4
    return tags
def pk(bs): return b''.join(struct.pack('>H',len(b))+b for b in bs)
def swfframes(path):
    d=open(path,'rb').read()
    b=d[8:] if d[:3]==b'FWS' else zlib.decompress(d[8:])
    nb=b[0]>>3; p=(5+4*nb+7)//8+4; fr=[]
    while p<len(b):
        h=struct.unpack_from('<H',b,p)[0]; p+=2; c=h>>6; n=h&63
        if n==63: n=struct.unpack_from('<I',b,p)[0]; p+=4
        if c==61: fr.append(b[p+4:p+n])
        if c==0: break
        p+=n
    return fr
R=os.path.dirname(os.path.abspath(__file__))+'/../../'
C=R+'../shared/corpus/visual/'
vp6=swfframes(C+'visual__video__colorconversion__vp6/test.swf')
vp6a=swfframes(C+'visual__video__colorconversion__vp6a/test.swf')
h263=swfframes(C+'visual__video__colorconversion__h263/test.swf')
tmp=tempfile.mkdtemp()
subprocess.run(['ffmpeg','-hide_banner','-loglevel','error','-y','-i',R+'tests/video/data/h264aac.mp4','-c','copy','-f','flv',tmp+'/h.flv'],check=True)
h=flvtags(tmp+'/h.flv'); nel=flvtags(R+'tests/audio/data/nelly.flv'); spx=flvtags(R+'tests/audio/data/speex.flv')
vid=[b[1:] for t,b in h if t==9]; aac=[b for t,b in h if t==8]
def w(name,sel,body): open(os.path.join(out,name),'wb').write(bytes([sel])+body)
w('h263',0,pk(h263[:2]))
w('vp6-swf',2,pk([vp6[0],vp6[0][:4000]]))
w('vp6a-swf',3,pk([vp6a[0]]))
w('vp6-flv',4,pk([b'\x21'+vp6[0]]))
w('vp6a-flv',5,pk([b'\x00'+vp6a[0]]))
w('h264-flv',6,pk(vid[:6]))
w('nellymoser',7,pk([b[1:] for t,b in nel if t==8][:8]))
w('speex',8,pk([b[1:] for t,b in spx if t==8][:8]))
w('aac',9,pk([aac[0][2:]]+[b[2:] for b in aac[1:8]]))
w('media-tags',10,pk([b for t,b in nel if t==8][:4]+aac[:4]+[b for t,b in spx if t==8][:4]))
nd=b''.join(b[1:] for t,b in nel if t==8)[:2048]
w('define-nelly',11,bytes([0x68,0x10,0x00])+nd)
w('mp4',12,open(R+'tests/video/data/h264aac.mp4','rb').read())
w('mp3',13,pk([open(R+'tests/audio/data/mono22k.mp3','rb').read()[:3000]]))
